#include "atomic_file/atomic_file.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "write_all.hpp"

namespace atomic_file {
namespace {

namespace fs = std::filesystem;

std::error_code last_error() { return {errno, std::generic_category()}; }

mode_t permissions(Mode mode) { return mode == Mode::Private ? 0600 : 0644; }

fs::path folder_of(const fs::path& target) {
  fs::path dir = target.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

// An open descriptor, closed on every path (which also releases a lock taken on it).
struct Descriptor {
  int fd { -1 };
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Closes now, reporting what close(2) says.
  tl::expected<void, std::error_code> close() {
    const int f = fd;
    fd = -1;
    if (::close(f) != 0) return tl::unexpected(last_error());
    return {};
  }
};

// Takes the exclusive lock at once or not at all: a save must never wait on another writer.
// False with errno EWOULDBLOCK when someone else has it.
bool try_lock(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::error_code busy() { return std::make_error_code(std::errc::resource_unavailable_try_again); }

// True while `path` still names the file open at `fd`.
bool still_named(int fd, const fs::path& path) {
  struct stat open_st{};
  struct stat named_st{};
  return ::fstat(fd, &open_st) == 0 && ::lstat(path.c_str(), &named_st) == 0 && open_st.st_dev == named_st.st_dev &&
         open_st.st_ino == named_st.st_ino;
}

// Something already has the temporary's name. A live writer holds its lock until the name is
// gone, and is never waited for: that is a busy temporary. Once the lock is ours and the name
// still leads to the same file, the writer that made it was killed, and what it left (perhaps a
// secret) is removed. Only a regular file of this user can be such a leftover; anything else
// under the name was put there by someone else and is left alone.
tl::expected<void, std::error_code> remove_if_abandoned(const fs::path& tmp) {
  struct stat st{};
  if (::lstat(tmp.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return tl::unexpected(last_error());
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    return tl::unexpected(std::make_error_code(std::errc::file_exists));
  }
  Descriptor other(::open(tmp.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (other.fd < 0) {
    if (errno == ENOENT || errno == ELOOP) return {};  // gone or replaced meanwhile: look again
    return tl::unexpected(last_error());
  }
  if (!try_lock(other.fd)) return tl::unexpected(errno == EWOULDBLOCK ? busy() : last_error());
  if (still_named(other.fd, tmp) && ::unlink(tmp.c_str()) != 0 && errno != ENOENT) {
    return tl::unexpected(last_error());
  }
  return {};
}

bool hex_digits(std::string_view s) {
  for (char c : s) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Earlier builds named temporaries ".<name>.tmp-" and 16 hex digits, one per write, and a killed
// write left its file behind: the names of that kind beside `target`.
std::vector<fs::path> old_temporaries(const fs::path& target) {
  std::vector<fs::path> found;
  std::string prefix = ".";
  prefix.append(target.filename().string()).append(".tmp-");
  std::error_code ec;
  for (fs::directory_iterator it(folder_of(target), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == prefix.size() + 16 && name.starts_with(prefix) &&
        hex_digits(std::string_view(name).substr(prefix.size()))) {
      found.push_back(it->path());
    }
  }
  return found;
}

// Old names are swept by the rule of our own temporary: only an unlocked regular file of this
// user goes, so another user's file, one a running writer holds and a link (never followed)
// stay. What cannot be swept is no reason to fail this write.
void remove_old_temporaries(const fs::path& target) {
  for (const fs::path& old : old_temporaries(target)) (void)remove_if_abandoned(old);
}

// The target's temporary, created by this call, empty and locked. The lock lasts until the
// returned descriptor is closed: rename or link it before that.
tl::expected<Descriptor, std::error_code> create_temporary(const fs::path& target, const fs::path& tmp, Mode mode) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    Descriptor file(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions(mode)));
    if (file.fd < 0) {
      if (errno != EEXIST) return tl::unexpected(last_error());
      if (auto removed = remove_if_abandoned(tmp); !removed) return tl::unexpected(removed.error());
      continue;
    }
    // Another writer may have taken the new file for a leftover before the lock was ours: it
    // holds the lock only to remove the name, so the next round finds the name free or taken.
    if (!try_lock(file.fd)) {
      if (errno == EWOULDBLOCK) continue;
      const std::error_code ec = last_error();
      ::unlink(tmp.c_str());
      return tl::unexpected(ec);
    }
    if (!still_named(file.fd, tmp)) continue;
    remove_old_temporaries(target);
    // The umask may have narrowed a shared file; a private one must be exactly 0600.
    if (mode == Mode::Private && ::fchmod(file.fd, 0600) != 0) {
      const std::error_code ec = last_error();
      ::unlink(tmp.c_str());
      return tl::unexpected(ec);
    }
    return file;
  }
  // Only writers that keep taking the name from each other get here.
  return tl::unexpected(busy());
}

// Writes `bytes` into the temporary open at `file` and syncs it; on failure the temporary is
// removed.
tl::expected<void, std::error_code> fill_temporary(const Descriptor& file, const fs::path& tmp,
                                                   std::span<const std::uint8_t> bytes) {
  const int fd = file.fd;
  auto written = detail::write_all(bytes, [fd](const std::uint8_t* data, std::size_t size) {
    return ::write(fd, data, size);
  });
  std::error_code ec;
  if (!written) {
    ec = written.error();
  } else if (::fsync(fd) != 0) {
    ec = last_error();
  }
  if (ec) {
    ::unlink(tmp.c_str());
    return tl::unexpected(ec);
  }
  return {};
}

// The target's temporary, created by this call, locked, and written with `bytes` and synced.
tl::expected<Descriptor, std::error_code> write_temporary(const fs::path& target, const fs::path& tmp,
                                                          std::span<const std::uint8_t> bytes, Mode mode) {
  auto file = create_temporary(target, tmp, mode);
  if (!file) return file;
  if (auto filled = fill_temporary(*file, tmp, bytes); !filled) return tl::unexpected(filled.error());
  return file;
}

// Makes the rename or link itself durable; failure here does not undo the new file.
void sync_folder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

// The name a user would never give a file of their own: hidden, and named after this layer.
namespace {
constexpr std::string_view TEMPORARY_PREFIX = ".";
constexpr std::string_view TEMPORARY_SUFFIX = ".atomic-tmp";
// The end of a temporary whose target's name leaves no room for the plain form: the start of the
// target's name, a hash of all of it, and this. A name of the plain form never ends so.
constexpr std::string_view CUT_SUFFIX = ".atomic-tmp-cut";
// The longest name a folder may hold (the same on every file system the game writes to here).
constexpr std::size_t LONGEST_NAME = 255;

// FNV-1a: a fixed hash that tells apart two long names with the same start; not a secret.
std::uint64_t name_hash(std::string_view name) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : name) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}
}  // namespace

fs::path temporary_for(const fs::path& target) {
  const std::string whole = target.filename().string();
  std::string name(TEMPORARY_PREFIX);
  if (TEMPORARY_PREFIX.size() + whole.size() + TEMPORARY_SUFFIX.size() <= LONGEST_NAME) {
    name.append(whole).append(TEMPORARY_SUFFIX);
    return folder_of(target) / name;
  }
  // The start of the name, cut where a character starts (never inside a UTF-8 sequence).
  constexpr std::size_t HASH_DIGITS = 16;
  std::size_t keep = LONGEST_NAME - TEMPORARY_PREFIX.size() - 1 - HASH_DIGITS - CUT_SUFFIX.size();
  while (keep > 0 && (static_cast<unsigned char>(whole[keep]) & 0xC0) == 0x80) --keep;
  char digits[HASH_DIGITS + 1] = {};
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(name_hash(whole)));
  name.append(whole, 0, keep).append("-").append(digits).append(CUT_SUFFIX);
  return folder_of(target) / name;
}

std::optional<fs::path> target_of_temporary(const fs::path& temporary) {
  const std::string name = temporary.filename().string();
  if (name.size() <= TEMPORARY_PREFIX.size() + TEMPORARY_SUFFIX.size() || !name.starts_with(TEMPORARY_PREFIX) ||
      !name.ends_with(TEMPORARY_SUFFIX)) {
    return std::nullopt;
  }
  const std::string target = name.substr(TEMPORARY_PREFIX.size(), name.size() - TEMPORARY_PREFIX.size() - TEMPORARY_SUFFIX.size());
  if (target == "." || target == "..") return std::nullopt;
  return temporary.parent_path() / target;
}

bool is_cut_temporary(const fs::path& temporary) {
  const std::string name = temporary.filename().string();
  return name.size() > TEMPORARY_PREFIX.size() + CUT_SUFFIX.size() && name.starts_with(TEMPORARY_PREFIX) &&
         name.ends_with(CUT_SUFFIX);
}

tl::expected<fs::path, std::error_code> resolve_target(const fs::path& target) {
  if (target.empty()) return tl::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  if (!target.has_filename()) return tl::unexpected(std::make_error_code(std::errc::is_a_directory));
  fs::path at = target;
  // The kernel's own limit on links followed in one lookup.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st{};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;
    std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), link.data(), link.size());
    if (n < 0) return tl::unexpected(last_error());
    if (static_cast<std::size_t>(n) == link.size()) continue;  // grew meanwhile: read it again
    link.resize(static_cast<std::size_t>(n));
    const fs::path next(link);
    at = next.is_absolute() ? next : folder_of(at) / next;
    if (!at.has_filename()) return tl::unexpected(std::make_error_code(std::errc::is_a_directory));
  }
  return tl::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

namespace {

// The end of `target`'s links, provided it is missing or a regular file: what is there and is
// not one (a device, a FIFO, a folder) must never be renamed over.
tl::expected<fs::path, std::error_code> replaceable_target(const fs::path& target) {
  auto resolved = resolve_target(target);
  if (!resolved) return resolved;
  struct stat st{};
  if (::lstat(resolved->c_str(), &st) != 0) {
    if (errno == ENOENT) return resolved;
    return tl::unexpected(last_error());
  }
  if (S_ISDIR(st.st_mode)) return tl::unexpected(std::make_error_code(std::errc::is_a_directory));
  if (!S_ISREG(st.st_mode)) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  return resolved;
}

}  // namespace

tl::expected<bool, std::error_code> remove_target(const fs::path& target) {
  auto resolved = replaceable_target(target);
  if (!resolved) return tl::unexpected(resolved.error());
  if (::unlink(resolved->c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  return tl::unexpected(last_error());
}

tl::expected<void, std::error_code> check_replaceable(const fs::path& target) {
  auto resolved = replaceable_target(target);
  if (!resolved) return tl::unexpected(resolved.error());
  // Only the temporary is made: whether a name can be created and locked there is the
  // question. Nothing is written or synced, so a check at start-up costs no wait on the disk.
  fs::path tmp = temporary_for(*resolved);
  auto file = create_temporary(*resolved, tmp, Mode::Private);
  if (!file) return tl::unexpected(file.error());
  ::unlink(tmp.c_str());
  return {};
}

Held::Held(Held&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

Held& Held::operator=(Held&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Held::~Held() {
  if (fd_ >= 0) ::close(fd_);
}

bool Held::names(const fs::path& path) const { return fd_ >= 0 && still_named(fd_, path); }

bool is_held(const fs::path& path) {
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.fd < 0) return false;
  struct stat st{};
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A shared lock, taken for a moment only to see whether it can be: it conflicts with a
  // holder's exclusive lock but not with another process asking the same question at once.
  // Closing the descriptor gives it back.
  while (::flock(file.fd, LOCK_SH | LOCK_NB) != 0) {
    if (errno != EINTR) return errno == EWOULDBLOCK;
  }
  return false;
}

Pending::Pending(fs::path target, fs::path temporary, int fd)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

Pending::Pending(Pending&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::move(other.temporary_)), fd_(other.fd_) {
  other.fd_ = -1;
}

Pending& Pending::operator=(Pending&& other) noexcept {
  if (this != &other) {
    drop();
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Pending::~Pending() { drop(); }

void Pending::drop() noexcept {
  if (fd_ < 0) return;
  ::unlink(temporary_.c_str());
  ::close(fd_);
  fd_ = -1;
}

tl::expected<void, std::error_code> Pending::commit() {
  auto held = commit_and_hold();
  if (!held) return tl::unexpected(held.error());
  // The content is synced; dropping the holder closes it, and the lock goes with it.
  return {};
}

tl::expected<Held, std::error_code> Pending::commit_and_hold() {
  auto held = put_in_place();
  if (held) sync_folder(folder_of(target_));
  return held;
}

tl::expected<void, std::error_code> Pending::commit_unsynced() {
  auto held = put_in_place();
  if (!held) return tl::unexpected(held.error());
  return {};
}

namespace {

// The folder the file is published in, at the end of any links.
fs::path published_folder(const fs::path& target) {
  const auto resolved = resolve_target(target);
  return folder_of(resolved ? *resolved : target);
}

}  // namespace

void sync_folder_of(const fs::path& target) { sync_folder(published_folder(target)); }

void sync_folders_of(std::span<const fs::path> targets) {
  std::vector<std::pair<dev_t, ino_t>> synced;
  for (const fs::path& target : targets) {
    Descriptor folder(::open(published_folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st{};
    if (folder.fd < 0 || ::fstat(folder.fd, &st) != 0) continue;
    const std::pair id{st.st_dev, st.st_ino};
    if (std::find(synced.begin(), synced.end(), id) != synced.end()) continue;
    synced.push_back(id);
    ::fsync(folder.fd);
  }
}

tl::expected<Held, std::error_code> Pending::put_in_place() {
  if (fd_ < 0) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const std::error_code ec = last_error();
    drop();
    return tl::unexpected(ec);
  }
  Held held(fd_);
  fd_ = -1;
  return held;
}

tl::expected<Pending, std::error_code> prepare_replace(const fs::path& target, std::span<const std::uint8_t> bytes,
                                                       Mode mode) {
  auto resolved = replaceable_target(target);
  if (!resolved) return tl::unexpected(resolved.error());
  fs::path tmp = temporary_for(*resolved);
  auto file = write_temporary(*resolved, tmp, bytes, mode);
  if (!file) return tl::unexpected(file.error());
  const int fd = file->fd;
  file->fd = -1;
  return Pending(std::move(*resolved), std::move(tmp), fd);
}

tl::expected<void, std::error_code> replace_from(const fs::path& target, std::size_t max_bytes, const Make& make,
                                                 Mode mode) {
  auto resolved = replaceable_target(target);
  if (!resolved) return tl::unexpected(resolved.error());
  fs::path tmp = temporary_for(*resolved);
  auto file = create_temporary(*resolved, tmp, mode);
  if (!file) return tl::unexpected(file.error());
  // Every writer of this name holds its temporary while it renames: from here to the rename no
  // one else can publish, so what is read now is what gets replaced.
  auto fail = [&](std::error_code ec) -> tl::expected<void, std::error_code> {
    ::unlink(tmp.c_str());
    return tl::unexpected(ec);
  };
  auto bytes = make(read_regular(*resolved, max_bytes));
  if (!bytes) return fail(bytes.error());
  if (auto filled = fill_temporary(*file, tmp, *bytes); !filled) return tl::unexpected(filled.error());
  const int fd = file->fd;
  file->fd = -1;
  return Pending(std::move(*resolved), std::move(tmp), fd).commit();
}

tl::expected<void, std::error_code> remove_leftover(const fs::path& temporary) {
  return remove_if_abandoned(temporary);
}

namespace {

// One leftover by the rule of `remove_leftover`; true when it went. What is not ours is no
// leftover and stays without a word, and so does an empty file, which holds nothing; a file of
// ours with content that stays (held by a live writer, or not removable) is the failure.
tl::expected<bool, std::error_code> sweep_one(const fs::path& leftover) {
  struct stat st{};
  if (::lstat(leftover.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    return tl::unexpected(last_error());
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
  auto removed = remove_if_abandoned(leftover);
  if (removed) return true;
  if (::lstat(leftover.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
  return tl::unexpected(removed.error());
}

}  // namespace

tl::expected<std::vector<fs::path>, std::error_code> sweep_leftovers(const fs::path& target) {
  std::vector<fs::path> names{target};
  if (auto end = resolve_target(target); end && *end != target) names.push_back(*end);
  std::vector<fs::path> removed;
  std::error_code first;
  for (const fs::path& name : names) {
    std::vector<fs::path> leftovers = old_temporaries(name);
    leftovers.push_back(temporary_for(name));
    for (const fs::path& leftover : leftovers) {
      auto gone = sweep_one(leftover);
      if (!gone) {
        if (!first) first = gone.error();
      } else if (*gone) {
        removed.push_back(leftover);
      }
    }
  }
  if (first) return tl::unexpected(first);
  return removed;
}

tl::expected<void, std::error_code> replace(const fs::path& target,
                                            std::span<const std::uint8_t> bytes, Mode mode) {
  auto pending = prepare_replace(target, bytes, mode);
  if (!pending) return tl::unexpected(pending.error());
  return pending->commit();
}

tl::expected<void, std::error_code> replace(const fs::path& target, std::string_view bytes,
                                            Mode mode) {
  return replace(target,
                 std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), mode);
}

tl::expected<void, std::error_code> create_new(const fs::path& target,
                                               std::span<const std::uint8_t> bytes, Mode mode) {
  const fs::path tmp = temporary_for(target);
  auto file = write_temporary(target, tmp, bytes, mode);
  if (!file) return tl::unexpected(file.error());
  // link(2) never replaces an existing name, which is the point.
  int rc = ::link(tmp.c_str(), target.c_str());
  std::error_code ec = rc == 0 ? std::error_code{} : last_error();
  ::unlink(tmp.c_str());
  (void)file->close();
  if (rc != 0) return tl::unexpected(ec);
  sync_folder(folder_of(target));
  return {};
}

tl::expected<void, std::error_code> rename_new(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    sync_folder(folder_of(to));
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS) return tl::unexpected(last_error());
  // A file system without the flag: link(2) never replaces a name either, and the old name goes
  // only once the new one holds the file.
  if (::link(from.c_str(), to.c_str()) != 0) return tl::unexpected(last_error());
  if (::unlink(from.c_str()) != 0) {
    const std::error_code ec = last_error();
    ::unlink(to.c_str());
    return tl::unexpected(ec);
  }
  sync_folder(folder_of(to));
  return {};
}

tl::expected<void, std::error_code> ensure_private_dir(const fs::path& dir) {
  if (dir.empty()) return {};
  fs::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return tl::unexpected(last_error());
    }
  }
  struct stat st{};
  if (::stat(dir.c_str(), &st) != 0) return tl::unexpected(last_error());
  if (!S_ISDIR(st.st_mode)) return tl::unexpected(std::make_error_code(std::errc::not_a_directory));
  return {};
}

namespace {

// The file opened for reading, if it is a regular file, with its size when opened.
tl::expected<std::pair<Descriptor, std::uint64_t>, std::error_code> open_regular(const fs::path& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.fd < 0) return tl::unexpected(last_error());
  struct stat st{};
  if (::fstat(file.fd, &st) != 0) return tl::unexpected(last_error());
  if (S_ISDIR(st.st_mode)) return tl::unexpected(std::make_error_code(std::errc::is_a_directory));
  if (!S_ISREG(st.st_mode)) return tl::unexpected(std::make_error_code(std::errc::invalid_argument));
  return std::pair{std::move(file), static_cast<std::uint64_t>(st.st_size)};
}

// Reads into `buffer` until the end of the file or the buffer is full; the count read.
tl::expected<std::size_t, std::error_code> read_some(int fd, std::span<std::uint8_t> buffer) {
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(last_error());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::error_code too_large() { return std::make_error_code(std::errc::file_too_large); }

}  // namespace

tl::expected<std::string, std::error_code> read_regular(const fs::path& path, std::size_t max_bytes) {
  auto opened = open_regular(path);
  if (!opened) return tl::unexpected(opened.error());
  auto& [file, size] = *opened;
  if (size > max_bytes) return tl::unexpected(too_large());
  // One byte past what is expected tells a file that grew meanwhile.
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  std::size_t got = 0;
  for (;;) {
    auto n = read_some(file.fd, std::span(reinterpret_cast<std::uint8_t*>(out.data()) + got, out.size() - got));
    if (!n) return tl::unexpected(n.error());
    got += *n;
    if (got < out.size()) break;
    if (got > max_bytes) return tl::unexpected(too_large());
    out.resize(std::min(max_bytes + 1, out.size() * 2));
  }
  out.resize(got);
  return out;
}

tl::expected<std::size_t, std::error_code> read_regular_into(const fs::path& path, std::span<std::uint8_t> buffer) {
  auto opened = open_regular(path);
  if (!opened) return tl::unexpected(opened.error());
  auto& [file, size] = *opened;
  if (size > buffer.size()) return tl::unexpected(too_large());
  auto got = read_some(file.fd, buffer);
  if (!got) return tl::unexpected(got.error());
  // A full buffer may hide more: one more byte says whether the file still goes on.
  std::uint8_t more = 0;
  if (*got == buffer.size()) {
    auto extra = read_some(file.fd, std::span(&more, 1));
    if (!extra) return tl::unexpected(extra.error());
    if (*extra != 0) return tl::unexpected(too_large());
  }
  return *got;
}

}  // namespace atomic_file
