/*
 * Derives identities from public keys and wraps libsodium's Ed25519 signing and verification. A
 * Keypair comes only from from_seed or from a move, so libsodium has been started before sign can
 * run. Seed and Keypair clear their secret bytes on destruction and when moved from.
 */
#include "veska_core/identity.hpp"

#include <hex/hex.hpp>

#include <blake3/blake3.hpp>
#include <sodium.h>
#include <sodium_start/sodium_start.hpp>

#include <cstring>

namespace veska_core::identity {

IdentityId IdentityId::from_public_key(const PublicKey& public_key) {
  return IdentityId{blake3::hash(public_key)};
}

// Six bytes give twelve digits before the ellipsis. It is for display: different identities can
// share this form.
std::string IdentityId::corto() const {
  return ::hex::encode(std::span(bytes).first(6)) + "\u2026";
}

std::string IdentityId::hex() const { return ::hex::encode(bytes); }

Seed::Seed(std::span<const std::uint8_t, 32> bytes) { std::memcpy(bytes_.data(), bytes.data(), 32); }
Seed::Seed(const Seed& other) : bytes_(other.bytes_) {}
Seed& Seed::operator=(const Seed& other) {
  bytes_ = other.bytes_;
  return *this;
}
// Moving an array only copies it, so the source must be wiped explicitly. sodium_memzero is used
// because the compiler may drop an ordinary clear of memory that is not read again.
Seed::Seed(Seed&& other) noexcept : bytes_(other.bytes_) {
  sodium_memzero(other.bytes_.data(), other.bytes_.size());
}
Seed& Seed::operator=(Seed&& other) noexcept {
  // On self-assignment the wipe would erase the very seed being kept.
  if (this != &other) {
    bytes_ = other.bytes_;
    sodium_memzero(other.bytes_.data(), other.bytes_.size());
  }
  return *this;
}
Seed::~Seed() { sodium_memzero(bytes_.data(), bytes_.size()); }

Keypair Keypair::from_seed(std::span<const std::uint8_t, 32> seed) {
  // Making a key pair cannot fail: without libsodium the process cannot go on.
  sodium_start::start_or_fail();
  Keypair kp;
  crypto_sign_seed_keypair(kp.public_key_.data(), kp.secret_.data(), seed.data());
  return kp;
}

Keypair::Keypair(Keypair&& other) noexcept
    : secret_(other.secret_), public_key_(other.public_key_) {
  // Only the secret is wiped; the moved-from object still holds its public key but can no longer
  // sign usefully.
  sodium_memzero(other.secret_.data(), other.secret_.size());
}

Keypair& Keypair::operator=(Keypair&& other) noexcept {
  if (this != &other) {
    secret_ = other.secret_;
    public_key_ = other.public_key_;
    sodium_memzero(other.secret_.data(), other.secret_.size());
  }
  return *this;
}

Keypair::~Keypair() { sodium_memzero(secret_.data(), secret_.size()); }

Signature Keypair::sign(std::span<const std::uint8_t> message) const {
  Signature sig{};
  // The null argument declines the signature length, which is fixed at 64 bytes.
  crypto_sign_detached(sig.data(), nullptr, message.data(), message.size(), secret_.data());
  return sig;
}

tl::expected<void, VeskaError> verify_signature(const PublicKey& public_key,
                                                std::span<const std::uint8_t> message,
                                                const Signature& signature) {
  // Verification needs no Keypair, so this may be the first use of libsodium in the process.
  sodium_start::start_or_fail();
  // Checked separately because the verify call below reports a bad key and a bad signature with
  // the same result.
  if (crypto_core_ed25519_is_valid_point(public_key.data()) != 1) {
    return tl::unexpected(VeskaError::InvalidPublicKey);
  }
  if (crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                  public_key.data()) != 0) {
    return tl::unexpected(VeskaError::InvalidSignature);
  }
  return {};
}

}  // namespace veska_core::identity
