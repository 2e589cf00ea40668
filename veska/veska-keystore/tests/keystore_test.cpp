#include "veska_keystore/keystore.hpp"

#include <gtest/gtest.h>
#include <test_support/temp_dir.hpp>
#include <hex/hex.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sodium.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace veska_keystore;
using veska_core::identity::Keypair;

using test_support::TempDir;

Seed seed_of(std::uint8_t b) {
  std::array<std::uint8_t, 32> s{};
  s.fill(b);
  return Seed(std::span<const std::uint8_t, 32>(s));
}

IdentityId id_of(const Seed& s) { return Keypair::from_seed(s).identity_id(); }

IdentityId filled_id(std::uint8_t b) {
  IdentityId id{};
  id.bytes.fill(b);
  return id;
}

std::string upper_case(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

const auto read = &test_support::read_bytes;

void write(const fs::path& p, const std::vector<std::uint8_t>& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

mode_t mode_of(const fs::path& p) {
  struct stat st{};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

// One real key file is written once; each damaged case is derived from its bytes.
class KeystoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    auto ks = Keystore::open(dir_->path / "keys");
    ASSERT_TRUE(ks);
    ASSERT_TRUE(ks->save(id_of(seed_of(7)), seed_of(7), "correcta"));
    good_ = new std::vector<std::uint8_t>(read(ks->file_for(id_of(seed_of(7)))));
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete good_;
  }
  static TempDir* dir_;
  static std::vector<std::uint8_t>* good_;
};
TempDir* KeystoreTest::dir_ = nullptr;
std::vector<std::uint8_t>* KeystoreTest::good_ = nullptr;

TEST_F(KeystoreTest, SavedFileLoadsAndIsOwnerOnly) {
  auto ks = Keystore::open(dir_->path / "keys");
  ASSERT_TRUE(ks);
  EXPECT_EQ(good_->size(), 88u);
  auto seed = ks->load(id_of(seed_of(7)), "correcta");
  ASSERT_TRUE(seed) << seed.error().mensaje();
  EXPECT_EQ(*seed, seed_of(7));
  EXPECT_EQ(mode_of(ks->file_for(id_of(seed_of(7)))), 0600u);
  EXPECT_EQ(mode_of(dir_->path / "keys"), 0700u);
}

TEST_F(KeystoreTest, DamagedFilesGiveTheirErrors) {
  const IdentityId id = id_of(seed_of(7));
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* passphrase;
    IdentityId as;
    ErrorKind kind;
    std::string text;
  };
  auto with = [&](auto change) {
    auto b = *good_;
    change(b);
    return b;
  };
  std::vector<Case> cases = {
      {"87 bytes", with([](auto& b) { b.pop_back(); }), "correcta", id, ErrorKind::BadLength,
       "largo de blob inválido: 87 bytes (se esperaba exactamente 88)"},
      {"89 bytes", with([](auto& b) { b.push_back(0); }), "correcta", id, ErrorKind::BadLength,
       "largo de blob inválido: 89 bytes (se esperaba exactamente 88)"},
      {"bad magic", with([](auto& b) { b[0] = 'X'; }), "correcta", id, ErrorKind::BadMagic,
       "magic inválido — el archivo no parece un keystore de veska"},
      {"version 2", with([](auto& b) { b[8] = 2; }), "correcta", id, ErrorKind::UnknownVersion,
       "versión de esquema desconocida: 2 (esta build soporta 1)"},
      {"flipped bit", with([](auto& b) { b[50] ^= 0x10; }), "correcta", id, ErrorKind::AuthFailed,
       "autenticación fallida — passphrase incorrecta o archivo manipulado"},
      {"wrong passphrase", *good_, "incorrecta", id, ErrorKind::AuthFailed,
       "autenticación fallida — passphrase incorrecta o archivo manipulado"},
      // A valid file moved under another identity's name must not load as that identity.
      {"other identity's seed", *good_, "correcta", id_of(seed_of(9)), ErrorKind::AuthFailed,
       "autenticación fallida — passphrase incorrecta o archivo manipulado"},
  };
  for (const auto& c : cases) {
    TempDir d;
    auto ks = Keystore::open(d.path);
    ASSERT_TRUE(ks);
    write(ks->file_for(c.as), c.bytes);
    auto r = ks->load(c.as, c.passphrase);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().kind, c.kind) << c.name;
    EXPECT_EQ(r.error().mensaje(), c.text) << c.name;
  }
}

TEST(Keystore, MissingIdentityAndMissingFolder) {
  TempDir d;
  Keystore ks{d.path / "never-created"};
  auto listed = ks.list();
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  IdentityId id{};
  id.bytes = {0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67};
  auto r = ks.load(id, "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(r.error().mensaje(), "identidad no encontrada en el keystore: abcdef012345\u2026");
  EXPECT_FALSE(ks.exists(id));
  EXPECT_TRUE(ks.remove(id));
}

TEST(Keystore, ListKeepsOnlyWellFormedNamesSortedAndAcceptsUpperCase) {
  TempDir d;
  auto ks = Keystore::open(d.path);
  ASSERT_TRUE(ks);
  const IdentityId a = filled_id(0x11), b = filled_id(0xab);
  const std::string upper = upper_case(b.hex());
  std::string not_hex = a.hex() + ".key";
  not_hex[0] = 'g';
  const std::string names[] = {
      a.hex() + ".key",
      upper + ".key",
      "a.key",
      a.hex() + ".kez",
      a.hex() + "0.key",
      not_hex,
  };
  for (const auto& n : names) write(d.path / n, {1});
  auto listed = ks->list();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ((*listed)[0], a);
  EXPECT_EQ((*listed)[1], b);
  EXPECT_TRUE(ks->exists(b));  // found through its upper-case name
  auto r = ks->load(b, "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::BadLength);  // opened, then judged by its content
  ASSERT_TRUE(ks->remove(b));
  EXPECT_FALSE(ks->exists(b));
}

// Key files of one identity whose digits differ in case: `remove` takes every file `exists`
// would find, so it is false afterwards; another identity's file stays.
TEST(Keystore, RemoveTakesEveryFileOfTheIdentity) {
  TempDir d;
  auto ks = Keystore::open(d.path);
  ASSERT_TRUE(ks);
  const IdentityId id = filled_id(0xab), other = filled_id(0xcd);
  const std::string upper = upper_case(id.hex());
  std::string mixed = id.hex();
  mixed[0] = 'A';
  for (const std::string& name : {id.hex(), upper, mixed, other.hex()}) write(d.path / (name + ".key"), {1});
  ASSERT_TRUE(ks->remove(id));
  EXPECT_FALSE(ks->exists(id));
  EXPECT_TRUE(ks->exists(other));
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator{}), 1);
}

// Each row lays out the files of one identity's key, as saves (some of them killed before
// their rename), earlier builds and the user's links leave them, and removes the key. Names are
// under the store folder "keys" or the folder "vault" beside it; "{id}" is the identity's
// digits, "{ID}" the same in upper case. Afterwards no file holds the key (which a killed save's
// temporary would still give up to its passphrase), `exists` and `list` no longer see it, the
// row's links are still there, and another identity's key and temporary stay. A temporary that
// a live save holds fails the removal while it holds the key, and not once it is empty.
TEST_F(KeystoreTest, RemoveLeavesNoFileThatHoldsTheKey) {
  const IdentityId id = id_of(seed_of(7));
  const IdentityId other = filled_id(0xcd);
  struct Row {
    const char* what;
    std::vector<std::string> keys;                            // files holding the key
    std::vector<std::pair<std::string, std::string>> links {};  // name, where it leads
    std::string held {};         // a file the test holds locked as a live save would
    bool held_empty = false;     // that file holds nothing yet
  };
  const Row rows[] = {
      {"the key file", {"keys/{id}.key"}},
      {"names that differ in case", {"keys/{id}.key", "keys/{ID}.key"}},
      {"a killed save's temporary beside the key", {"keys/{id}.key", "keys/.{id}.key.atomic-tmp"}},
      {"only a killed first save's temporary", {"keys/.{id}.key.atomic-tmp"}},
      {"an earlier build's temporary", {"keys/{id}.key", "keys/.{id}.key.tmp-0123456789abcdef"}},
      {"the key name is a link", {"vault/mine.key"}, {{"keys/{id}.key", "../vault/mine.key"}}},
      {"the upper-case name is a link", {"vault/mine.key"}, {{"keys/{ID}.key", "../vault/mine.key"}}},
      {"a killed save's temporary beside the link's end", {"vault/mine.key", "vault/.mine.key.atomic-tmp"},
       {{"keys/{id}.key", "../vault/mine.key"}}},
      {"a killed save's temporary beside the link", {"vault/mine.key", "keys/.{id}.key.atomic-tmp"},
       {{"keys/{id}.key", "../vault/mine.key"}}},
      {"a live save's temporary not yet written", {"keys/{id}.key"}, {}, "keys/.{id}.key.atomic-tmp", true},
      {"a live save's temporary holding the key", {"keys/{id}.key", "keys/.{id}.key.atomic-tmp"}, {},
       "keys/.{id}.key.atomic-tmp"},
  };
  const auto named = [&](std::string name) {
    for (const auto& [from, to] : {std::pair{std::string("{id}"), id.hex()}, {std::string("{ID}"), upper_case(id.hex())}}) {
      if (const auto at = name.find(from); at != std::string::npos) name.replace(at, from.size(), to);
    }
    return name;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir d;
    auto ks = Keystore::open(d.path / "keys");
    ASSERT_TRUE(ks);
    fs::create_directories(d.path / "vault");
    for (const std::string& key : row.keys) write(d.path / named(key), *good_);
    for (const auto& [name, to] : row.links) fs::create_symlink(to, d.path / named(name));
    write(ks->file_for(other), {1});
    write(d.path / "keys" / ("." + other.hex() + ".key.atomic-tmp"), {2});
    int held = -1;
    if (!row.held.empty()) {
      if (row.held_empty) write(d.path / named(row.held), {});
      held = ::open((d.path / named(row.held)).c_str(), O_WRONLY);
      ASSERT_GE(held, 0);
      ASSERT_EQ(::flock(held, LOCK_EX), 0);
    }
    const auto removed = ks->remove(id);
    if (held >= 0) ::close(held);
    if (!row.held.empty() && !row.held_empty) {
      ASSERT_FALSE(removed);
      EXPECT_EQ(removed.error().kind, ErrorKind::Io);
      EXPECT_EQ(removed.error().io, std::make_error_code(std::errc::resource_unavailable_try_again));
      continue;
    }
    ASSERT_TRUE(removed) << removed.error().mensaje();
    EXPECT_FALSE(ks->exists(id));
    EXPECT_EQ(ks->list(), (std::vector<IdentityId>{other}));
    for (const auto& [name, to] : row.links) EXPECT_TRUE(fs::is_symlink(d.path / named(name))) << name;
    for (const auto& entry : fs::recursive_directory_iterator(d.path)) {
      if (entry.is_regular_file() && !entry.is_symlink()) EXPECT_NE(read(entry.path()), *good_) << entry.path();
    }
    EXPECT_TRUE(ks->exists(other));
    EXPECT_TRUE(fs::exists(d.path / "keys" / ("." + other.hex() + ".key.atomic-tmp")));
  }
}

// Computed once from the primitives, as below: magic, version, salt, nonce, ciphertext and tag.
constexpr std::string_view KNOWN_KEY_FILE =
    "7665736b616b6579"
    "01000000"
    "000102030405060708090a0b0c0d0e0f"
    "a0a1a2a3a4a5a6a7a8a9aaab"
    "e3cc22a08af66e03ca2e55208f0114f5a38f58328adc6d7c191e5155a2469e14"
    "65f2bfe586760e9ae08ed112669587f5";

// The key file pinned byte for byte: derivation (Argon2id v1.3, 19,456 KiB, 2 passes, one lane),
// cipher (ChaCha20-Poly1305 IETF, no associated data) and layout are computed here from
// libsodium's primitives, compared with the bytes computed once, and read back by the store.
TEST(Keystore, KeyFileKnownAnswer) {
  ASSERT_GE(sodium_init(), 0);
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 12> nonce{};
  std::array<std::uint8_t, 32> raw{};
  for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = std::uint8_t(i);
  for (std::size_t i = 0; i < nonce.size(); ++i) nonce[i] = std::uint8_t(0xa0 + i);
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = std::uint8_t(0x20 + i);
  const std::string passphrase = "contrase\u00f1a de prueba";

  std::array<std::uint8_t, 32> key{};
  ASSERT_EQ(crypto_pwhash(key.data(), key.size(), passphrase.data(), passphrase.size(), salt.data(), 2,
                          19456u * 1024u, crypto_pwhash_ALG_ARGON2ID13),
            0);
  std::array<std::uint8_t, 48> ciphertext{};
  unsigned long long len = 0;
  ASSERT_EQ(crypto_aead_chacha20poly1305_ietf_encrypt(ciphertext.data(), &len, raw.data(), raw.size(), nullptr, 0,
                                                      nullptr, nonce.data(), key.data()),
            0);
  ASSERT_EQ(len, 48u);
  std::vector<std::uint8_t> file = {'v', 'e', 's', 'k', 'a', 'k', 'e', 'y', 1, 0, 0, 0};
  file.insert(file.end(), salt.begin(), salt.end());
  file.insert(file.end(), nonce.begin(), nonce.end());
  file.insert(file.end(), ciphertext.begin(), ciphertext.end());
  ASSERT_EQ(file.size(), KEY_FILE_LEN);
  EXPECT_EQ(hex::encode(file), KNOWN_KEY_FILE);

  auto derived = derive_key(passphrase, salt);
  ASSERT_TRUE(derived);
  EXPECT_TRUE(std::equal(key.begin(), key.end(), derived->bytes().begin()));
  auto blob = EncryptedSeed::from_bytes(file);
  ASSERT_TRUE(blob);
  auto back = blob->to_bytes();
  EXPECT_TRUE(std::equal(back.begin(), back.end(), file.begin()));
  const Seed seed{std::span<const std::uint8_t, 32>(raw)};
  auto decrypted = decrypt_seed(*blob, passphrase);
  ASSERT_TRUE(decrypted);
  EXPECT_EQ(*decrypted, seed);

  TempDir d;
  auto ks = Keystore::open(d.path);
  ASSERT_TRUE(ks);
  write(ks->file_for(id_of(seed)), file);
  auto loaded = ks->load(id_of(seed), passphrase);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, seed);
}

TEST(Keystore, TwoSavesDifferAndBothLoad) {
  TempDir d;
  auto ks = Keystore::open(d.path);
  ASSERT_TRUE(ks);
  const Seed s = seed_of(3);
  const IdentityId id = id_of(s);
  ASSERT_TRUE(ks->save(id, s, "pw"));
  auto first = read(ks->file_for(id));
  ASSERT_TRUE(ks->save(id, s, "pw"));
  auto second = read(ks->file_for(id));
  EXPECT_NE(first, second);
  auto blob = EncryptedSeed::from_bytes(first);
  ASSERT_TRUE(blob);
  auto from_first = decrypt_seed(*blob, "pw");
  ASSERT_TRUE(from_first);
  EXPECT_EQ(*from_first, s);
  auto loaded = ks->load(id, "pw");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, s);
  // Only the key file remains: no temporary is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator{}), 1);
}

TEST(Keystore, OpenDefaultUsesTheDataFolder) {
  TempDir d;
  ::setenv("XDG_DATA_HOME", d.path.c_str(), 1);
  auto ks = Keystore::open_default();
  ASSERT_TRUE(ks);
  EXPECT_EQ(ks->dir, d.path / "veska" / "keys");
  EXPECT_TRUE(fs::is_directory(ks->dir));
  ::unsetenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string saved = home ? home : "";
  ::unsetenv("HOME");
  auto none = Keystore::open_default();
  if (home) ::setenv("HOME", saved.c_str(), 1);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, ErrorKind::NoDataDir);
}

}  // namespace
