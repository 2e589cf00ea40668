// The key store's folder: naming, listing, loading and saving key files.
#include "veska_keystore/keystore.hpp"

#include <atomic_file/atomic_file.hpp>
#include <dirs/dirs.hpp>
#include <hex/hex.hpp>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace veska_keystore {
namespace {

namespace fs = std::filesystem;

Error io_error(std::error_code ec) { return Error{.kind = ErrorKind::Io, .io = ec}; }
std::error_code last_error() { return {errno, std::generic_category()}; }

// "<64 hex digits, either case>.key" → the identity; anything else → none.
std::optional<IdentityId> id_from_file_name(std::string_view name) {
  if (name.size() != 68 || name.substr(64) != ".key") return std::nullopt;
  IdentityId id;
  if (!hex::decode_into(name.substr(0, 64), id.bytes)) return std::nullopt;
  return id;
}

bool has_metadata(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0;
}

// Every file that holds the identity's key: the lower-case name first, then names that differ
// only in the case of their digits.
std::vector<fs::path> matching_files(const Keystore& ks, const IdentityId& id) {
  std::vector<fs::path> found;
  fs::path exact = ks.file_for(id);
  if (has_metadata(exact)) found.push_back(exact);
  std::error_code ec;
  for (fs::directory_iterator it(ks.dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path() == exact) continue;
    auto named = id_from_file_name(it->path().filename().native());
    if (named && *named == id && has_metadata(it->path())) found.push_back(it->path());
  }
  return found;
}

std::optional<fs::path> locate(const Keystore& ks, const IdentityId& id) {
  auto found = matching_files(ks, id);
  if (found.empty()) return std::nullopt;
  return found.front();
}

tl::expected<std::vector<std::uint8_t>, Error> read_key_file(const fs::path& p) {
  // Non-blocking, so a FIFO planted under a key file's name cannot hang the caller.
  int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(io_error(last_error()));
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    auto e = io_error(last_error());
    ::close(fd);
    return tl::unexpected(e);
  }
  // A file of the wrong size is reported by its size; it is never read into memory whole.
  if (S_ISREG(st.st_mode) && std::size_t(st.st_size) != KEY_FILE_LEN) {
    ::close(fd);
    return tl::unexpected(Error{.kind = ErrorKind::BadLength, .length = std::size_t(st.st_size)});
  }
  std::vector<std::uint8_t> buf(KEY_FILE_LEN + 1);
  std::size_t got = 0;
  while (got < buf.size()) {
    ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      auto e = io_error(last_error());
      ::close(fd);
      return tl::unexpected(e);
    }
    if (n == 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  buf.resize(got);
  return buf;
}

}  // namespace

tl::expected<Keystore, Error> Keystore::open_default() {
  auto data = dirs::data_home();
  if (!data) return tl::unexpected(Error{.kind = ErrorKind::NoDataDir});
  return open(*data / "veska" / "keys");
}

tl::expected<Keystore, Error> Keystore::open(const fs::path& dir) {
  if (auto r = atomic_file::ensure_private_dir(dir); !r) return tl::unexpected(io_error(r.error()));
  return Keystore{dir};
}

fs::path Keystore::file_for(const IdentityId& id) const { return dir / (id.hex() + ".key"); }

tl::expected<std::vector<IdentityId>, Error> Keystore::list() const {
  std::vector<IdentityId> ids;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec == std::errc::no_such_file_or_directory) return ids;
  if (ec) return tl::unexpected(io_error(ec));
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return tl::unexpected(io_error(ec));
    auto id = id_from_file_name(it->path().filename().native());
    if (!id) continue;
    // A link whose key was removed stays, leading nowhere: that identity has no key any more.
    std::error_code link_ec;
    if (it->is_symlink(link_ec) && !has_metadata(it->path())) continue;
    ids.push_back(*id);
  }
  if (ec) return tl::unexpected(io_error(ec));
  std::stable_sort(ids.begin(), ids.end());
  return ids;
}

tl::expected<Seed, Error> Keystore::load(const IdentityId& id, std::string_view passphrase) const {
  auto path = locate(*this, id);
  if (!path) return tl::unexpected(Error{.kind = ErrorKind::NotFound, .identity = id});
  auto bytes = read_key_file(*path);
  if (!bytes) return tl::unexpected(bytes.error());
  auto blob = EncryptedSeed::from_bytes(*bytes);
  if (!blob) return tl::unexpected(blob.error());
  auto seed = decrypt_seed(*blob, passphrase);
  if (!seed) return tl::unexpected(seed.error());
  if (veska_core::identity::Keypair::from_seed(*seed).identity_id() != id) {
    return tl::unexpected(Error{.kind = ErrorKind::AuthFailed});
  }
  return seed;
}

tl::expected<void, Error> Keystore::save(const IdentityId& id, const Seed& seed,
                                         std::string_view passphrase) const {
  auto blob = encrypt_seed(seed, passphrase);
  if (!blob) return tl::unexpected(blob.error());
  auto bytes = blob->to_bytes();
  if (auto r = atomic_file::replace(file_for(id), bytes, atomic_file::Mode::Private); !r) {
    return tl::unexpected(io_error(r.error()));
  }
  return {};
}

bool Keystore::exists(const IdentityId& id) const { return locate(*this, id).has_value(); }

// Every file `exists` could find goes, so that it is false afterwards, and with each what killed
// saves left of it, which still unlocks with that save's passphrase: also when no key file was
// ever put in place. A name that is a link stays, and the file it leads to goes, as a save writes
// through the link to that file.
tl::expected<void, Error> Keystore::remove(const IdentityId& id) const {
  std::vector<fs::path> names = matching_files(*this, id);
  if (std::find(names.begin(), names.end(), file_for(id)) == names.end()) names.push_back(file_for(id));
  for (const fs::path& name : names) {
    auto swept = atomic_file::sweep_leftovers(name);
    if (!swept) return tl::unexpected(io_error(swept.error()));
    std::error_code ec;
    if (fs::is_symlink(name, ec)) {
      auto removed = atomic_file::remove_target(name);
      if (!removed) return tl::unexpected(io_error(removed.error()));
    } else if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
      return tl::unexpected(io_error(last_error()));
    }
  }
  // A removal that a crash undoes would bring the key back; the folders' entries are made durable.
  atomic_file::sync_folders_of(names);
  return {};
}

}  // namespace veska_keystore
