// Identities and Ed25519 key pairs.
//
// An identity is named by the BLAKE3 digest of its 32-byte Ed25519 public key. Keys follow
// RFC 8032: the 32-byte seed is the private key and signing is deterministic. Verification is
// libsodium's strict form of RFC 8032 (canonical encodings only, small-order keys and points
// refused), so a signature accepted here is accepted by any conforming verifier.
//
// Secret material (`Seed`, `Keypair`) is wiped from memory when its holder is destroyed;
// moved-from holders are wiped too.
#pragma once

#include "veska_core/error.hpp"

#include <format/codec.hpp>

#include <tl/expected.hpp>

#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <string>

namespace veska_core::identity {

using PublicKey = std::array<std::uint8_t, 32>;
using Signature = std::array<std::uint8_t, 64>;

struct IdentityId {
  std::array<std::uint8_t, 32> bytes{};

  [[nodiscard]] static IdentityId from_public_key(const PublicKey& public_key);

  // The short display: the first six bytes as lowercase hex followed by "…".
  [[nodiscard]] std::string corto() const;
  // All 64 lowercase hexadecimal digits.
  [[nodiscard]] std::string hex() const;

  friend auto operator<=>(const IdentityId&, const IdentityId&) = default;
  FORMAT_FIELDS(bytes)
};

// A 32-byte private seed that wipes itself.
class Seed {
 public:
  Seed() = default;
  explicit Seed(std::span<const std::uint8_t, 32> bytes);
  Seed(const Seed& other);
  Seed& operator=(const Seed& other);
  Seed(Seed&& other) noexcept;
  Seed& operator=(Seed&& other) noexcept;
  ~Seed();

  [[nodiscard]] std::span<const std::uint8_t, 32> bytes() const { return bytes_; }
  [[nodiscard]] std::span<std::uint8_t, 32> mutable_bytes() { return bytes_; }
  friend bool operator==(const Seed& a, const Seed& b) { return a.bytes_ == b.bytes_; }

 private:
  std::array<std::uint8_t, 32> bytes_{};
};

class Keypair {
 public:
  [[nodiscard]] static Keypair from_seed(std::span<const std::uint8_t, 32> seed);
  [[nodiscard]] static Keypair from_seed(const Seed& seed) { return from_seed(seed.bytes()); }

  Keypair(const Keypair&) = delete;
  Keypair& operator=(const Keypair&) = delete;
  Keypair(Keypair&& other) noexcept;
  Keypair& operator=(Keypair&& other) noexcept;
  ~Keypair();

  [[nodiscard]] const PublicKey& public_key() const { return public_key_; }
  [[nodiscard]] IdentityId identity_id() const { return IdentityId::from_public_key(public_key_); }
  [[nodiscard]] Signature sign(std::span<const std::uint8_t> message) const;

 private:
  Keypair() = default;
  std::array<std::uint8_t, 64> secret_{};  // libsodium's expanded form: seed || public key
  PublicKey public_key_{};
};

enum class IdentityKind : std::uint8_t {
  Persona,
  Agente,
  Servicio,
};
FORMAT_ENUM(IdentityKind, Servicio)

struct Identity {
  IdentityKind kind{IdentityKind::Persona};
  PublicKey public_key{};

  [[nodiscard]] IdentityId id() const { return IdentityId::from_public_key(public_key); }
  friend bool operator==(const Identity&, const Identity&) = default;
  FORMAT_FIELDS(kind, public_key)
};

[[nodiscard]] tl::expected<void, VeskaError> verify_signature(const PublicKey& public_key,
                                                              std::span<const std::uint8_t> message,
                                                              const Signature& signature);

}  // namespace veska_core::identity
