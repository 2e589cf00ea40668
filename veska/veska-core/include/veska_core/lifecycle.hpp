// Signed records of a key's life: a rotation to a new key, a revocation signed by a set of
// signers, and the retraction of an earlier signed item. Each is checked by rebuilding its
// canonical bytes.
#pragma once

#include "veska_core/error.hpp"
#include "veska_core/identity.hpp"
#include "veska_core/multisig.hpp"

#include <tl/expected.hpp>

#include <optional>
#include <span>
#include <vector>

namespace veska_core::lifecycle {

using identity::IdentityId;
using identity::Keypair;
using identity::PublicKey;
using identity::Signature;
using multisig::Evaluacion;
using multisig::MultiSigError;
using multisig::SingleSig;

// Both keys sign the same 91-byte rotation message.
struct KeyRotation {
  PublicKey old_key{};
  PublicKey new_key{};
  std::uint64_t stamp{0};
  Signature old_signature{};
  Signature new_signature{};

  [[nodiscard]] static std::vector<std::uint8_t> canonical_bytes(const PublicKey& old_key, const PublicKey& new_key,
                                                                 std::uint64_t stamp);
  [[nodiscard]] static KeyRotation create(const Keypair& old_keys, const Keypair& new_keys, std::uint64_t stamp);
  // The old key's signature first; its failure is the result.
  [[nodiscard]] tl::expected<void, VeskaError> verify() const;
  [[nodiscard]] IdentityId old_id() const { return IdentityId::from_public_key(old_key); }
  [[nodiscard]] IdentityId new_id() const { return IdentityId::from_public_key(new_key); }

  friend bool operator==(const KeyRotation&, const KeyRotation&) = default;
  FORMAT_FIELDS(old_key, new_key, stamp, old_signature, new_signature)
};

// Why a key is revoked; the revocation message carries the index as one byte.
enum class RevReason : std::uint8_t {
  Compromised,
  Superseded,
  Retired,
  Unspecified,
};
FORMAT_ENUM(RevReason, Unspecified)

struct Revocation {
  PublicKey target{};
  RevReason reason{RevReason::Unspecified};
  std::uint64_t stamp{0};
  std::optional<std::uint64_t> optional_stamp;
  std::vector<SingleSig> signatures;

  // The 59- or 67-byte key-revocation message.
  [[nodiscard]] static std::vector<std::uint8_t> canonical_bytes(const PublicKey& target, RevReason reason,
                                                                 std::uint64_t stamp,
                                                                 std::optional<std::uint64_t> optional_stamp);
  [[nodiscard]] static Revocation create(const PublicKey& target, RevReason reason, std::uint64_t stamp,
                                         std::optional<std::uint64_t> optional_stamp,
                                         std::span<const Keypair* const> keys);
  // True when no signature fails and at least one signer is valid.
  [[nodiscard]] bool signatures_valid() const;
  // Counts only the listed signers; unlisted ones are ignored.
  [[nodiscard]] tl::expected<Evaluacion, MultiSigError> verify(std::size_t threshold,
                                                               std::span<const IdentityId> allowed) const;
  [[nodiscard]] IdentityId target_id() const { return IdentityId::from_public_key(target); }

  friend bool operator==(const Revocation&, const Revocation&) = default;
  FORMAT_FIELDS(target, reason, stamp, optional_stamp, signatures)
};

// The retraction of an earlier signed item, named by its digest.
struct Retractacion {
  Signature signature{};
  std::array<std::uint8_t, 32> target{};
  IdentityId author;
  PublicKey public_key{};
  std::uint64_t stamp{0};

  // "veska-retractacion", 01, target, stamp u64 LE: 59 bytes.
  [[nodiscard]] static std::vector<std::uint8_t> canonical_bytes(const std::array<std::uint8_t, 32>& target,
                                                                 std::uint64_t stamp);
  [[nodiscard]] static Retractacion create(const Keypair& keys, const std::array<std::uint8_t, 32>& target,
                                           std::uint64_t stamp);
  // `AttesterMismatch` when the key is not the author's, else the signature's check.
  [[nodiscard]] tl::expected<void, VeskaError> verify() const;

  friend bool operator==(const Retractacion&, const Retractacion&) = default;
  FORMAT_FIELDS(signature, target, author, public_key, stamp)
};

}  // namespace veska_core::lifecycle
