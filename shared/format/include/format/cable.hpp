// The system's one content hash.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace format::cable {

using Hash = std::array<std::uint8_t, 32>;

// BLAKE3, default unkeyed mode, 32-byte output.
[[nodiscard]] Hash hash(std::span<const std::uint8_t> bytes);

}  // namespace format::cable
