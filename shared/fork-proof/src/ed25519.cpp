#include "ed25519.hpp"

#include "fatal/fatal.hpp"

#include <sodium.h>

namespace fork_proof::ed25519 {

void ready() {
  static const int status = sodium_init();
  if (status < 0) fatal::fail("libsodium no se pudo iniciar");
}

bool verificar(const ClavePublica& autor, const Firma& firma, std::span<const std::uint8_t> mensaje) {
  ready();
  return crypto_sign_verify_detached(firma.data(), mensaje.data(), mensaje.size(), autor.data()) == 0;
}

}  // namespace fork_proof::ed25519
