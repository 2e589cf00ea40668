// Files that hold state are replaced whole or not at all, and read back only when they are what
// a state file can be.
//
// `replace` writes the target's one sibling temporary, "<name>.tmp", and renames it over the
// target. The temporary is created O_EXCL|O_NOFOLLOW (a planted file or link is never written
// through), written with a loop over short writes and EINTR (a write that takes no bytes is an
// I/O error), fsynced and renamed. A writer holds an exclusive lock on the temporary from its
// creation to its rename; a temporary found unlocked is what a killed writer left, and is
// removed before the write, so leftovers never pile up (at most one per target, until the next
// write). On any failure the temporary is removed and the old target is left exactly as it was.
// Readers therefore see either the old or the new content, even if the process is killed
// half-way.
//
// Thread safety: the functions share no state; concurrent savers of one target, in this process
// or others, take turns on the temporary and each publish a complete file (the last rename wins).
#pragma once

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace atomic_file {

enum class Mode : std::uint8_t {
  Private,  // 0600: anything that may hold a secret
  Shared,   // 0644 before the umask
};

// Replaces `target` with `bytes`. The folder must exist.
[[nodiscard]] tl::expected<void, std::error_code> replace(const std::filesystem::path& target,
                                                          std::span<const std::uint8_t> bytes,
                                                          Mode mode);
[[nodiscard]] tl::expected<void, std::error_code> replace(const std::filesystem::path& target,
                                                          std::string_view bytes, Mode mode);

// A replacement written and synced beside its target but not yet in place, so that several files
// can be written first and put in place in an order of the caller's choosing. `commit` renames
// it over the target; dropping it uncommitted removes the temporary and leaves the target as it
// was. It holds the temporary's lock until then: commit or drop it soon.
class Pending {
 public:
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  Pending(Pending&& other) noexcept;
  Pending& operator=(Pending&& other) noexcept;
  ~Pending();

  [[nodiscard]] tl::expected<void, std::error_code> commit();

 private:
  friend tl::expected<Pending, std::error_code> prepare_replace(const std::filesystem::path&,
                                                                std::span<const std::uint8_t>, Mode);
  Pending(std::filesystem::path target, std::filesystem::path temporary, int fd);
  void drop() noexcept;

  std::filesystem::path target_ {};
  std::filesystem::path temporary_ {};
  int fd_ { -1 };  // the temporary, locked; -1 once committed or dropped
};

// The first half of `replace`: the temporary written and synced, the target untouched.
[[nodiscard]] tl::expected<Pending, std::error_code> prepare_replace(const std::filesystem::path& target,
                                                                     std::span<const std::uint8_t> bytes,
                                                                     Mode mode);

// Publishes a complete file under `target` only if that name does not exist yet: the content
// is written to the temporary first and then hard-linked into place, so the name never shows a
// partial file. Fails with std::errc::file_exists when the name is taken (the existing file is
// not touched).
[[nodiscard]] tl::expected<void, std::error_code> create_new(const std::filesystem::path& target,
                                                             std::span<const std::uint8_t> bytes,
                                                             Mode mode);

// Creates `dir` and any missing parents with mode 0700; folders that exist are left alone.
[[nodiscard]] tl::expected<void, std::error_code> ensure_private_dir(const std::filesystem::path& dir);

// The name of the temporary `replace` and `create_new` write beside `target`.
[[nodiscard]] std::filesystem::path temporary_for(const std::filesystem::path& target);

// The whole content of a state file, read without ever blocking: links are followed, but what
// they lead to must be a regular file (a FIFO, a device or a folder is std::errc::invalid_argument,
// is_a_directory for a folder) of at most `max_bytes` bytes (std::errc::file_too_large beyond).
// A missing file is std::errc::no_such_file_or_directory, as from open(2).
[[nodiscard]] tl::expected<std::string, std::error_code> read_regular(const std::filesystem::path& path,
                                                                      std::size_t max_bytes);
// The same into the caller's buffer, for secrets the caller wipes: the file must fit the buffer
// whole (std::errc::file_too_large otherwise); the result is the number of bytes read.
[[nodiscard]] tl::expected<std::size_t, std::error_code> read_regular_into(const std::filesystem::path& path,
                                                                           std::span<std::uint8_t> buffer);

}  // namespace atomic_file
