/*
 * Signs one message with several keys and measures the result against a threshold. Each stored
 * signature becomes a candidate made of its claimed signer and a deferred check; umbral::evaluar
 * turns the candidates into an Evaluacion, and against compares its firmantes count with the
 * threshold. The restricted form differs only in also passing the allowed identities to the
 * evaluation.
 */
#include "veska_core/multisig.hpp"

#include <fmt/format.h>

namespace veska_core::multisig {
namespace {

std::vector<umbral::Candidata> candidatas(const std::vector<SingleSig>& sigs,
                                          std::span<const std::uint8_t> message) {
  std::vector<umbral::Candidata> out;
  out.reserve(sigs.size());
  for (const SingleSig& s : sigs) {
    // The check runs later and holds a reference to the element of sigs and a view of the message.
    // Both must outlive the returned candidates, and sigs must not be resized meanwhile.
    out.push_back({s.signer.bytes, [&s, message] { return MultiSignature::firma_valida(s, message); }});
  }
  return out;
}

tl::expected<Evaluacion, MultiSigError> against(Evaluacion e, std::size_t threshold) {
  // Reaching the threshold exactly is enough. With 2 valid signers and a threshold of 3, the error
  // carries required 3 and valid_signers 2.
  if (e.firmantes >= threshold) return e;
  return tl::unexpected(MultiSigError{.required = threshold, .valid_signers = e.firmantes});
}

}  // namespace

std::string MultiSigError::mensaje() const {
  return fmt::format("multifirma insuficiente: {} firmantes distintos válidos, se requerían {}",
                     valid_signers, required);
}

MultiSignature MultiSignature::create(std::span<const Keypair* const> keys,
                                      std::span<const std::uint8_t> message) {
  MultiSignature m;
  m.signatures.reserve(keys.size());
  for (const Keypair* k : keys) {
    // The values follow the field order of SingleSig: signature, signer, key.
    m.signatures.push_back({k->sign(message), k->identity_id(), k->public_key()});
  }
  return m;
}

bool MultiSignature::firma_valida(const SingleSig& sig, std::span<const std::uint8_t> message) {
  // A claimed signer that is not the key's identity is invalid without verifying.
  if (IdentityId::from_public_key(sig.public_key) != sig.signer) return false;
  // Only yes or no is kept, so a malformed key and a wrong signature count alike.
  return identity::verify_signature(sig.public_key, message, sig.signature).has_value();
}

Evaluacion MultiSignature::verdict(std::span<const std::uint8_t> message) const {
  auto c = candidatas(signatures, message);
  return umbral::evaluar(c);
}

tl::expected<Evaluacion, MultiSigError> MultiSignature::verify_threshold(
    std::span<const std::uint8_t> message, std::size_t threshold) const {
  return against(verdict(message), threshold);
}

tl::expected<Evaluacion, MultiSigError> MultiSignature::verify_threshold_in(
    std::span<const std::uint8_t> message, std::size_t threshold,
    std::span<const IdentityId> allowed) const {
  std::vector<umbral::Firmante> permitidos;
  permitidos.reserve(allowed.size());
  // The evaluation compares raw identity bytes, the same form that candidatas supplies for each
  // signer.
  for (const IdentityId& id : allowed) permitidos.push_back(id.bytes);
  auto c = candidatas(signatures, message);
  return against(umbral::evaluar(c, std::span<const umbral::Firmante>(permitidos)), threshold);
}

}  // namespace veska_core::multisig
