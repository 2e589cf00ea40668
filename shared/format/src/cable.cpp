/*
 * Computes the module's content hash by handing the bytes to BLAKE3.
 */
#include "format/cable.hpp"

#include "blake3/blake3.hpp"

namespace format::cable {

Hash hash(std::span<const std::uint8_t> bytes) { return blake3::hash(bytes); }

}  // namespace format::cable
