// An attestation: a claim signed by an identity's key.
#pragma once

#include "veska_core/claim.hpp"
#include "veska_core/error.hpp"
#include "veska_core/identity.hpp"

#include <tl/expected.hpp>

namespace veska_core::attest {

using identity::IdentityId;
using identity::Keypair;
using identity::PublicKey;
using identity::Signature;

struct Attestation {
  claim::Claim claim;
  IdentityId attester;
  PublicKey public_key{};
  Signature signature{};  // over the claim's canonical bytes

  [[nodiscard]] static Attestation create(const Keypair& keys, claim::Claim claim);
  // `AttesterMismatch` when the key is not the attester's, else the signature's check.
  [[nodiscard]] tl::expected<void, VeskaError> verify() const;
  // BLAKE3 of the claim's canonical bytes, the key and the signature (not the attester).
  [[nodiscard]] std::array<std::uint8_t, 32> stable_hash() const;

  friend bool operator==(const Attestation&, const Attestation&) = default;
  FORMAT_FIELDS(claim, attester, public_key, signature)
};

}  // namespace veska_core::attest
