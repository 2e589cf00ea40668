/*
 * Creates and checks key rotations, revocations and retractions. Each create signs the output of
 * the record's canonical_bytes, and each check rebuilds those bytes from the stored fields, so
 * changing a signed field breaks the signature. Rotations and retractions check their signatures
 * directly through identity; revocations carry a list of signatures and leave signing and counting
 * to multisig.
 */
#include "veska_core/lifecycle.hpp"

#include <format/fixed_width.hpp>
#include <format/grafo/mensajes.hpp>

namespace veska_core::lifecycle {

std::vector<std::uint8_t> KeyRotation::canonical_bytes(const PublicKey& old_key, const PublicKey& new_key,
                                                       std::uint64_t stamp) {
  return format::grafo::mensaje_rotacion_clave(old_key, new_key, stamp);
}

KeyRotation KeyRotation::create(const Keypair& old_keys, const Keypair& new_keys, std::uint64_t stamp) {
  // One message serves both signatures, so each key signs the pair of keys and the stamp together.
  const auto m = canonical_bytes(old_keys.public_key(), new_keys.public_key(), stamp);
  return KeyRotation{.old_key = old_keys.public_key(), .new_key = new_keys.public_key(), .stamp = stamp,
                     .old_signature = old_keys.sign(m), .new_signature = new_keys.sign(m)};
}

tl::expected<void, VeskaError> KeyRotation::verify() const {
  const auto m = canonical_bytes(old_key, new_key, stamp);
  if (auto old_ok = identity::verify_signature(old_key, m, old_signature); !old_ok) return old_ok;
  // The new key must verify as well, which shows that its holder took part in the rotation.
  return identity::verify_signature(new_key, m, new_signature);
}

std::vector<std::uint8_t> Revocation::canonical_bytes(const PublicKey& target, RevReason reason, std::uint64_t stamp,
                                                      std::optional<std::uint64_t> optional_stamp) {
  // The enumerator's position goes into the signed bytes, Compromised as 0 through Unspecified as
  // 3. Reordering them would invalidate existing revocations.
  return format::grafo::mensaje_revocacion_clave(target, static_cast<std::uint8_t>(reason), stamp, optional_stamp);
}

Revocation Revocation::create(const PublicKey& target, RevReason reason, std::uint64_t stamp,
                              std::optional<std::uint64_t> optional_stamp, std::span<const Keypair* const> keys) {
  const auto m = canonical_bytes(target, reason, stamp, optional_stamp);
  // An empty key list gives a record without signatures, which signatures_valid rejects.
  return Revocation{.target = target, .reason = reason, .stamp = stamp, .optional_stamp = optional_stamp,
                    .signatures = multisig::MultiSignature::create(keys, m).signatures};
}

bool Revocation::signatures_valid() const {
  const multisig::MultiSignature set{signatures};
  const Evaluacion e = set.verdict(canonical_bytes(target, reason, stamp, optional_stamp));
  // With no signatures nothing is invalid, so the first test alone would accept an empty list; the
  // second demands a real signer.
  return e.invalidas == 0 && e.firmantes >= 1;
}

tl::expected<Evaluacion, MultiSigError> Revocation::verify(std::size_t threshold,
                                                           std::span<const IdentityId> allowed) const {
  const multisig::MultiSignature set{signatures};
  // Unlike signatures_valid, this does not look at the count of invalid signatures: the result
  // depends on whether enough allowed signers are valid.
  return set.verify_threshold_in(canonical_bytes(target, reason, stamp, optional_stamp), threshold, allowed);
}

std::vector<std::uint8_t> Retractacion::canonical_bytes(const std::array<std::uint8_t, 32>& target,
                                                        std::uint64_t stamp) {
  std::vector<std::uint8_t> m;
  // 59 is tag 18, version 1, target 32 and stamp 8.
  m.reserve(59);
  format::fixed::put_text(m, "veska-retractacion");
  m.push_back(0x01);
  format::fixed::put_bytes(m, target);
  format::fixed::put_le(m, stamp, 8);
  return m;
}

Retractacion Retractacion::create(const Keypair& keys, const std::array<std::uint8_t, 32>& target,
                                  std::uint64_t stamp) {
  return Retractacion{.signature = keys.sign(canonical_bytes(target, stamp)), .target = target,
                      .author = keys.identity_id(), .public_key = keys.public_key(), .stamp = stamp};
}

tl::expected<void, VeskaError> Retractacion::verify() const {
  // The signed bytes hold only the target and stamp, not the author. This comparison is what ties
  // the author to the key that is verified next.
  if (IdentityId::from_public_key(public_key) != author) return tl::unexpected(VeskaError::AttesterMismatch);
  return identity::verify_signature(public_key, canonical_bytes(target, stamp), signature);
}

}  // namespace veska_core::lifecycle
