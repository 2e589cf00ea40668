#include "atomic_file/atomic_file.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace atomic_file {
namespace {

namespace fs = std::filesystem;

std::error_code last_error() { return {errno, std::generic_category()}; }

mode_t permissions(Mode mode) { return mode == Mode::Private ? 0600 : 0644; }

fs::path folder_of(const fs::path& target) {
  fs::path dir = target.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

// A temporary file beside `target` with its content written and synced; its path is returned.
tl::expected<fs::path, std::error_code> write_temporary(const fs::path& target,
                                                        std::span<const std::uint8_t> bytes,
                                                        Mode mode) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  const fs::path dir = folder_of(target);
  for (int attempt = 0; attempt < 64; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
    std::string name = ".";
    name.append(target.filename().string()).append(".tmp-").append(suffix);
    fs::path tmp = dir / name;
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    permissions(mode));
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return tl::unexpected(last_error());
    }
    auto fail = [&](std::error_code ec) -> tl::expected<fs::path, std::error_code> {
      ::close(fd);
      ::unlink(tmp.c_str());
      return tl::unexpected(ec);
    };
    // The umask may have narrowed a shared file; a private one must be exactly 0600.
    if (mode == Mode::Private && ::fchmod(fd, 0600) != 0) return fail(last_error());
    std::size_t off = 0;
    while (off < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(last_error());
      }
      off += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return fail(last_error());
    if (::close(fd) != 0) {
      std::error_code ec = last_error();
      ::unlink(tmp.c_str());
      return tl::unexpected(ec);
    }
    return tmp;
  }
  return tl::unexpected(std::make_error_code(std::errc::file_exists));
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

tl::expected<void, std::error_code> replace(const fs::path& target,
                                            std::span<const std::uint8_t> bytes, Mode mode) {
  auto tmp = write_temporary(target, bytes, mode);
  if (!tmp) return tl::unexpected(tmp.error());
  if (::rename(tmp->c_str(), target.c_str()) != 0) {
    std::error_code ec = last_error();
    ::unlink(tmp->c_str());
    return tl::unexpected(ec);
  }
  sync_folder(folder_of(target));
  return {};
}

tl::expected<void, std::error_code> replace(const fs::path& target, std::string_view bytes,
                                            Mode mode) {
  return replace(target,
                 std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), mode);
}

tl::expected<void, std::error_code> create_new(const fs::path& target,
                                               std::span<const std::uint8_t> bytes, Mode mode) {
  auto tmp = write_temporary(target, bytes, mode);
  if (!tmp) return tl::unexpected(tmp.error());
  // link(2) never replaces an existing name, which is the point.
  int rc = ::link(tmp->c_str(), target.c_str());
  std::error_code ec = rc == 0 ? std::error_code{} : last_error();
  ::unlink(tmp->c_str());
  if (rc != 0) return tl::unexpected(ec);
  sync_folder(folder_of(target));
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

}  // namespace atomic_file
