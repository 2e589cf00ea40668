// Sets of signatures over one message, checked against a threshold of distinct signers.
#pragma once

#include "veska_core/identity.hpp"

#include <umbral/umbral.hpp>

#include <span>
#include <string>
#include <vector>

namespace veska_core::multisig {

using identity::IdentityId;
using identity::Keypair;
using identity::PublicKey;
using identity::Signature;
using umbral::Evaluacion;

// One signature with the key that made it and the identity it is claimed for. The signer is stored
// data that may disagree with the key; firma_valida is where the two are compared.
struct SingleSig {
  Signature signature{};
  IdentityId signer{};
  PublicKey public_key{};
  friend bool operator==(const SingleSig&, const SingleSig&) = default;
  FORMAT_FIELDS(signature, signer, public_key)
};

// A missed threshold: the number of signers asked for and the number of valid ones found, which is
// always the smaller when verify_threshold or verify_threshold_in returns it.
struct MultiSigError {
  std::size_t required{0};
  std::size_t valid_signers{0};
  [[nodiscard]] std::string mensaje() const;
  friend bool operator==(const MultiSigError&, const MultiSigError&) = default;
};

struct MultiSignature {
  std::vector<SingleSig> signatures;

  // Signs the message once per key, in the order given. The pointers must not be null, and a key
  // listed twice yields two entries.
  [[nodiscard]] static MultiSignature create(std::span<const Keypair* const> keys,
                                             std::span<const std::uint8_t> message);
  // Valid when the key hashes to the claimed signer and the signature verifies under it.
  [[nodiscard]] static bool firma_valida(const SingleSig& sig, std::span<const std::uint8_t> message);

  // The tally alone, with no threshold applied; verify_threshold compares this same tally with
  // one.
  [[nodiscard]] Evaluacion verdict(std::span<const std::uint8_t> message) const;
  [[nodiscard]] tl::expected<Evaluacion, MultiSigError> verify_threshold(
      std::span<const std::uint8_t> message, std::size_t threshold) const;
  [[nodiscard]] tl::expected<Evaluacion, MultiSigError> verify_threshold_in(
      std::span<const std::uint8_t> message, std::size_t threshold,
      std::span<const IdentityId> allowed) const;

  friend bool operator==(const MultiSignature&, const MultiSignature&) = default;
  FORMAT_FIELDS(signatures)
};

}  // namespace veska_core::multisig
