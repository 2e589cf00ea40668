/*
 * Signs claims and checks them again: create signs the claim's canonical bytes, and verify and
 * stable_hash rebuild those bytes from the stored claim.
 */
#include "veska_core/attest.hpp"

#include "blake3/blake3.hpp"

namespace veska_core::attest {

Attestation Attestation::create(const Keypair& keys, claim::Claim claim) {
  // Sign first: the return statement moves the claim away.
  const Signature signature = keys.sign(claim.canonical_bytes());
  return Attestation{.claim = std::move(claim), .attester = keys.identity_id(), .public_key = keys.public_key(),
                     .signature = signature};
}

tl::expected<void, VeskaError> Attestation::verify() const {
  // The signature does not cover the attester, so it is tied to the key here.
  if (IdentityId::from_public_key(public_key) != attester) return tl::unexpected(VeskaError::AttesterMismatch);
  return identity::verify_signature(public_key, claim.canonical_bytes(), signature);
}

std::array<std::uint8_t, 32> Attestation::stable_hash() const {
  blake3::Hasher hasher;
  hasher.update(claim.canonical_bytes());
  hasher.update(public_key);
  hasher.update(signature);
  return hasher.finalize();
}

}  // namespace veska_core::attest
