// The key file's byte layout and its encryption.
#include "veska_keystore/keystore.hpp"

#include <sodium.h>
#include <sodium_start/sodium_start.hpp>

#include <cstring>

namespace veska_keystore {
namespace {

// Identifies a key file by its first eight bytes; it is written by encrypt_seed and checked on
// both parsing and decryption.
constexpr std::array<std::uint8_t, 8> MAGIC = {'v', 'e', 's', 'k', 'a', 'k', 'e', 'y'};

// Argon2id v0x13, 19456 KiB, 2 passes, one lane (libsodium always uses one lane).
constexpr unsigned long long OPS_LIMIT = 2;
// These limits are not stored in the file, so changing either one makes existing files derive a
// different key and fail to decrypt.
constexpr std::size_t MEM_LIMIT = 19456u * 1024u;

// Assembles the number byte by byte, so the result does not depend on the host's byte order or on
// alignment: 01 00 00 00 reads as 1. The casts come before the shifts to keep the top byte out of
// a signed int's sign bit.
std::uint32_t read_u32le(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

Error error(ErrorKind k) { return Error{.kind = k}; }

// Without libsodium no key can be derived, so its failed start is the derivation's failure.
tl::expected<void, Error> start_sodium() {
  auto started = sodium_start::start();
  if (!started) return tl::unexpected(Error{.kind = ErrorKind::Kdf, .kdf = std::string(started.error())});
  return {};
}

}  // namespace

// The length is checked first, which keeps the fixed offsets below in bounds: 8 + 4 + 16 + 12 + 48
// = 88. The magic comes before the version, so a foreign file of the right size is reported as
// BadMagic and not as an unknown version.
tl::expected<EncryptedSeed, Error> EncryptedSeed::from_bytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != KEY_FILE_LEN) {
    return tl::unexpected(Error{.kind = ErrorKind::BadLength, .length = bytes.size()});
  }
  EncryptedSeed e;
  std::memcpy(e.magic.data(), bytes.data(), 8);
  if (e.magic != MAGIC) return tl::unexpected(error(ErrorKind::BadMagic));
  e.version = read_u32le(bytes.data() + 8);
  if (e.version != VERSION) {
    return tl::unexpected(Error{.kind = ErrorKind::UnknownVersion, .version = e.version});
  }
  std::memcpy(e.salt.data(), bytes.data() + 12, 16);
  std::memcpy(e.nonce.data(), bytes.data() + 28, 12);
  std::memcpy(e.ciphertext.data(), bytes.data() + 40, 48);
  return e;
}

// Mirrors the offsets of from_bytes, and the two must change together. The fields are written as
// they stand, without checks.
std::array<std::uint8_t, KEY_FILE_LEN> EncryptedSeed::to_bytes() const {
  std::array<std::uint8_t, KEY_FILE_LEN> out{};
  std::memcpy(out.data(), magic.data(), 8);
  for (int i = 0; i < 4; ++i) out[8 + i] = std::uint8_t(version >> (8 * i));
  std::memcpy(out.data() + 12, salt.data(), 16);
  std::memcpy(out.data() + 28, nonce.data(), 12);
  std::memcpy(out.data() + 40, ciphertext.data(), 48);
  return out;
}

tl::expected<FileKey, Error> derive_key(std::string_view passphrase,
                                        std::span<const std::uint8_t, 16> salt) {
  if (auto started = start_sodium(); !started) return tl::unexpected(std::move(started.error()));
  // The key is written straight into a self-wiping object, so no plain copy is left on the stack.
  FileKey key;
  if (crypto_pwhash(key.mutable_bytes().data(), 32, passphrase.data(), passphrase.size(), salt.data(),
                    OPS_LIMIT, MEM_LIMIT, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return tl::unexpected(Error{.kind = ErrorKind::Kdf,
                                .kdf = "argon2id rechazó los parámetros o no tuvo memoria suficiente"});
  }
  return key;
}

tl::expected<EncryptedSeed, Error> encrypt_seed(const Seed& seed, std::string_view passphrase) {
  // The salt and nonce come from libsodium's random source, which its start makes ready.
  if (auto started = start_sodium(); !started) return tl::unexpected(std::move(started.error()));
  EncryptedSeed e;
  e.magic = MAGIC;
  // A fresh salt and nonce for each call mean that the same seed and passphrase encrypt to a
  // different file each time.
  randombytes_buf(e.salt.data(), e.salt.size());
  randombytes_buf(e.nonce.data(), e.nonce.size());
  auto key = derive_key(passphrase, e.salt);
  if (!key) return tl::unexpected(key.error());
  unsigned long long len = 0;
  // The output is the 32-byte seed plus a 16-byte Poly1305 tag, which fills the 48-byte ciphertext
  // exactly.
  if (crypto_aead_chacha20poly1305_ietf_encrypt(e.ciphertext.data(), &len, seed.bytes().data(), 32,
                                                nullptr, 0, nullptr, e.nonce.data(),
                                                key->bytes().data()) != 0 ||
      len != e.ciphertext.size()) {
    return tl::unexpected(error(ErrorKind::AuthFailed));
  }
  return e;  // the file key wipes itself here
}

tl::expected<Seed, Error> decrypt_seed(const EncryptedSeed& blob, std::string_view passphrase) {
  // A blob may have been filled in without from_bytes, and its default magic is all zeros, so this
  // is checked again before the costly derivation.
  if (blob.magic != MAGIC) return tl::unexpected(error(ErrorKind::BadMagic));
  // The salt comes from the blob, so the right passphrase gives the same key that encrypted it.
  // This call also starts libsodium.
  auto key = derive_key(passphrase, blob.salt);
  if (!key) return tl::unexpected(key.error());
  Seed seed;
  unsigned long long len = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(seed.mutable_bytes().data(), &len, nullptr,
                                                blob.ciphertext.data(), blob.ciphertext.size(),
                                                nullptr, 0, blob.nonce.data(),
                                                key->bytes().data()) != 0 ||
      len != 32) {
    // A wrong passphrase and an altered ciphertext look the same here: in both cases the tag does
    // not match.
    return tl::unexpected(error(ErrorKind::AuthFailed));
  }
  return seed;
}

}  // namespace veska_keystore
