/*
 * Checks detached signatures through libsodium, starting the library before it is used and mapping
 * its zero result to true.
 */
#include "ed25519.hpp"

#include "sodium_start/sodium_start.hpp"

#include <sodium.h>

namespace fork_proof::ed25519 {

bool verificar(const ClavePublica& autor, const Firma& firma, std::span<const std::uint8_t> mensaje) {
  sodium_start::start_or_fail();
  return crypto_sign_verify_detached(firma.data(), mensaje.data(), mensaje.size(), autor.data()) == 0;
}

}  // namespace fork_proof::ed25519
