// The encrypted per-identity key store.
//
// One 88-byte file per identity, named by its 64 hex digits and ".key", holds the identity's
// Ed25519 seed encrypted with ChaCha20-Poly1305 (IETF) under a key that Argon2id derives from a
// passphrase. The store is a folder handle only: it caches no keys, and seeds and file keys live
// for one call and are wiped when it returns.
//
// Files and the keys folder are created owner-only; a save replaces its file atomically. A key
// file's name may be a symbolic link: a save writes the file it leads to, and `remove` removes
// that file and keeps the link (so the next save lands where the user put the key), and what
// killed saves left beside the name and beside that file.
#pragma once

#include <veska_core/identity.hpp>

#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace veska_keystore {

using veska_core::identity::IdentityId;
using veska_core::identity::Seed;

inline constexpr std::size_t KEY_FILE_LEN = 88;
inline constexpr std::uint32_t VERSION = 1;

enum class ErrorKind : std::uint8_t {
  Io,
  BadMagic,
  UnknownVersion,
  BadLength,
  Kdf,
  AuthFailed,
  NoDataDir,
  NotFound,
};

// One error with the payload its kind carries (the other payload fields stay empty).
struct Error {
  ErrorKind kind{ErrorKind::Io};
  std::error_code io{};          // Io
  std::uint32_t version{0};      // UnknownVersion
  std::size_t length{0};         // BadLength
  std::string kdf{};             // Kdf
  IdentityId identity{};         // NotFound

  [[nodiscard]] std::string mensaje() const;
};

struct EncryptedSeed {
  std::array<std::uint8_t, 8> magic{};
  std::uint32_t version{VERSION};
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 12> nonce{};
  std::array<std::uint8_t, 48> ciphertext{};

  [[nodiscard]] static tl::expected<EncryptedSeed, Error> from_bytes(std::span<const std::uint8_t> bytes);
  [[nodiscard]] std::array<std::uint8_t, KEY_FILE_LEN> to_bytes() const;
};

// A 32-byte file key that wipes itself.
using FileKey = Seed;

[[nodiscard]] tl::expected<FileKey, Error> derive_key(std::string_view passphrase,
                                                      std::span<const std::uint8_t, 16> salt);
[[nodiscard]] tl::expected<EncryptedSeed, Error> encrypt_seed(const Seed& seed, std::string_view passphrase);
[[nodiscard]] tl::expected<Seed, Error> decrypt_seed(const EncryptedSeed& blob, std::string_view passphrase);

struct Keystore {
  std::filesystem::path dir;

  // <per-user data folder>/veska/keys, created owner-only.
  [[nodiscard]] static tl::expected<Keystore, Error> open_default();
  [[nodiscard]] static tl::expected<Keystore, Error> open(const std::filesystem::path& dir);

  // The identities with a key file; a link that leads nowhere (a removed key's) names none.
  [[nodiscard]] tl::expected<std::vector<IdentityId>, Error> list() const;
  // The seed is returned only when it is the seed of `id`: a file renamed or swapped under
  // another identity's name fails as AuthFailed instead of signing under the wrong key.
  [[nodiscard]] tl::expected<Seed, Error> load(const IdentityId& id, std::string_view passphrase) const;
  [[nodiscard]] tl::expected<void, Error> save(const IdentityId& id, const Seed& seed,
                                               std::string_view passphrase) const;
  [[nodiscard]] bool exists(const IdentityId& id) const;
  // Removes every file `exists` finds, through a link the file it leads to, and what killed
  // saves left of them; one of those that holds content and may not be removed (a live save
  // holds it) fails as Io.
  [[nodiscard]] tl::expected<void, Error> remove(const IdentityId& id) const;
  [[nodiscard]] std::filesystem::path file_for(const IdentityId& id) const;
};

}  // namespace veska_keystore
