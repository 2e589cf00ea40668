// Fixed-size byte values of the signed log.
#pragma once

#include <array>
#include <cstdint>

namespace fork_proof {

using Digest = std::array<std::uint8_t, 32>;        // BLAKE3 content hash
using ClavePublica = std::array<std::uint8_t, 32>;  // Ed25519 public key
using Firma = std::array<std::uint8_t, 64>;         // Ed25519 signature
using Semilla = std::array<std::uint8_t, 32>;       // 32-byte identity seed

}  // namespace fork_proof
