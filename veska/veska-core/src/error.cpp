/*
 * Turns each verification error into a fixed Spanish text; the views point at string literals, so
 * they stay valid for the whole run.
 */
#include "veska_core/error.hpp"

namespace veska_core {

std::string_view mensaje(VeskaError e) {
  switch (e) {
    case VeskaError::InvalidPublicKey: return "clave pública ed25519 inválida";
    case VeskaError::InvalidSignature: return "firma inválida: no corresponde al mensaje y la clave";
    case VeskaError::AttesterMismatch: return "el atestador declarado no corresponde a su clave pública";
  }
  return "";
}

}  // namespace veska_core
