// The few Ed25519 operations of the log, over libsodium.
#pragma once

#include "fork_proof/tipos.hpp"

#include <cstdint>
#include <span>

namespace fork_proof::ed25519 {

// False when the key is not a usable public key, the signature is malformed or it does not
// verify over `mensaje`.
[[nodiscard]] bool verificar(const ClavePublica& autor, const Firma& firma, std::span<const std::uint8_t> mensaje);

}  // namespace fork_proof::ed25519
