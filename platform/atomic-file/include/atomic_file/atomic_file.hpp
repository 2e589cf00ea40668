// Files that hold state are replaced whole or not at all, and read back only when they are what
// a state file can be.
//
// `replace` writes the target's one sibling temporary, ".<name>.atomic-tmp", and renames it over
// the target. A name too long for that (the temporary would pass the longest name a folder may
// hold) gets a shorter one: ".<start of name>-<hash of name>.atomic-tmp-cut", so every name a
// file system allows can be written. A target that is a symbolic link is followed: the file it leads to is replaced,
// its temporary beside it, and the link stays. A target that exists and is not a regular file
// (a folder, a FIFO, a device) is never replaced: the call fails and leaves it alone.
//
// The temporary is created O_EXCL|O_NOFOLLOW (a planted file or link is never written through),
// written with a loop over short writes and EINTR (a write that takes no bytes is an I/O error),
// fsynced and renamed. A writer holds an exclusive lock on the temporary from its creation to its
// rename. Nothing here ever waits for a lock: a temporary whose lock is held (a live writer, one
// that was stopped, or a child a killed writer forked) makes the call fail at once with
// std::errc::resource_unavailable_try_again, and the caller tries again later. A temporary found
// unlocked, a regular file of this user, is what a killed writer left, and is removed before the
// write, so leftovers never pile up (at most one per target, until the next write). Anything else
// under the temporary's name is not ours: it is left alone and the call fails with
// std::errc::file_exists. On any failure the temporary is removed and the old target is left
// exactly as it was. Readers therefore see either the old or the new content, even if the
// process is killed half-way.
//
// Thread safety: the functions share no state; concurrent savers of one target, in this process
// or others, never block each other: one of two that meet on the temporary fails as above.
#pragma once

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace atomic_file {

enum class Mode : std::uint8_t {
  Private,  // 0600: anything that may hold a secret
  Shared,   // 0644 before the umask
};

// Makes a file's new content from its present one, or from why that could not be read
// (std::errc::no_such_file_or_directory for a missing file).
using Make = std::function<tl::expected<std::vector<std::uint8_t>, std::error_code>(
    const tl::expected<std::string, std::error_code>&)>;

// Replaces `target` with `bytes`. The folder must exist.
[[nodiscard]] tl::expected<void, std::error_code> replace(const std::filesystem::path& target,
                                                          std::span<const std::uint8_t> bytes,
                                                          Mode mode);
[[nodiscard]] tl::expected<void, std::error_code> replace(const std::filesystem::path& target,
                                                          std::string_view bytes, Mode mode);

// A published file kept locked by its writer for as long as the holder lives, so that other
// writers can tell a file in use (`is_held`) from one that is only left over. The lock goes with
// the holder, or with the process.
class Held {
 public:
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Held(Held&& other) noexcept;
  Held& operator=(Held&& other) noexcept;
  ~Held();

  // Whether `path` still names the file this holder locked.
  [[nodiscard]] bool names(const std::filesystem::path& path) const;

 private:
  friend class Pending;
  explicit Held(int fd) : fd_(fd) {}
  int fd_ { -1 };
};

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
  // The same, and the published file stays locked by the returned holder (see `Held`).
  [[nodiscard]] tl::expected<Held, std::error_code> commit_and_hold();
  // The rename alone, the folder not yet synced: for files that should change together, put in
  // place back to back and followed by one `sync_folder_of`, so that a kill between them has
  // the shortest window.
  [[nodiscard]] tl::expected<void, std::error_code> commit_unsynced();

 private:
  friend tl::expected<Pending, std::error_code> prepare_replace(const std::filesystem::path&,
                                                                std::span<const std::uint8_t>, Mode);
  friend tl::expected<void, std::error_code> replace_from(const std::filesystem::path&, std::size_t, const Make&,
                                                         Mode);
  Pending(std::filesystem::path target, std::filesystem::path temporary, int fd);
  void drop() noexcept;
  // The rename, the temporary's descriptor (and lock) handed to the holder.
  [[nodiscard]] tl::expected<Held, std::error_code> put_in_place();

  std::filesystem::path target_ {};
  std::filesystem::path temporary_ {};
  int fd_ { -1 };  // the temporary, locked; -1 once committed or dropped
};

// Whether the regular file at `path` is locked by a `Held` other than the caller's own (in this
// process or another). A missing or unreadable name is not held.
[[nodiscard]] bool is_held(const std::filesystem::path& path);

// Where `replace` writes for `target`: the end of a chain of symbolic links at that name (a
// missing end is created there), or the name itself. Fails on a loop (std::errc::too_many_symbolic_link_levels),
// an empty name (no_such_file_or_directory) and a name that ends in a slash (is_a_directory).
[[nodiscard]] tl::expected<std::filesystem::path, std::error_code> resolve_target(const std::filesystem::path& target);

// Removes the file `target` leads to (the end of its links, as `resolve_target`), as the
// counterpart of `replace`: the links stay, and no file they lead to keeps the old content (a
// link to a file elsewhere is the user's choice of place, not a copy to drop). True when a file
// went, false when there was none (a missing name or a link that leads nowhere). What is there and
// is not a regular file is left alone and fails as `check_replaceable` does. The folder is not
// synced (see `sync_folder_of`).
[[nodiscard]] tl::expected<bool, std::error_code> remove_target(const std::filesystem::path& target);

// Whether `replace` could publish `target` now, checked by doing the first half of it: the
// target is resolved, must be missing or a regular file (is_a_directory for a folder,
// invalid_argument for anything else), and its temporary is created and removed again; nothing
// is written or synced.
[[nodiscard]] tl::expected<void, std::error_code> check_replaceable(const std::filesystem::path& target);

// The first half of `replace`: the temporary written and synced, the target untouched.
[[nodiscard]] tl::expected<Pending, std::error_code> prepare_replace(const std::filesystem::path& target,
                                                                     std::span<const std::uint8_t> bytes,
                                                                     Mode mode);

// Replaces `target` with what `make` gives from the target's present content: the temporary is
// created and locked first, then the target is read (as `read_regular`, up to `max_bytes`) and
// what was read, or why nothing was, is handed to `make`. Every writer of the name holds the
// temporary until its rename, so nothing can be published between the read and this
// replacement: a change made from the present content is never lost to another writer's, in
// this process or another. Fails as `replace` (busy at once when another writer holds the
// temporary) or with what `make` fails with; the target is then left as it was.
[[nodiscard]] tl::expected<void, std::error_code> replace_from(const std::filesystem::path& target,
                                                               std::size_t max_bytes, const Make& make, Mode mode);

// Removes what a killed writer left at `temporary` (a name `temporary_for` gives), by the rules
// every write applies to its own temporary: only an unlocked regular file of this user goes. A
// missing name is fine; a temporary a live writer holds fails as busy
// (std::errc::resource_unavailable_try_again), anything else there as std::errc::file_exists,
// and both are left alone.
[[nodiscard]] tl::expected<void, std::error_code> remove_leftover(const std::filesystem::path& temporary);

// Removes what killed writers of `target` left, for a file whose old content must not outlive
// the save that drops it (a secret): the temporary and earlier builds' ".<name>.tmp-" and 16 hex
// digits, beside the name and, when the name is a link, beside the file it leads to, each by the
// rule of `remove_leftover`. What is not ours (another user's file, a link, a folder) and an
// empty file stay silently; a file of ours that still holds content and stays (a live writer
// holds it, or it cannot be unlinked) fails the call, busy or with why, once every other
// leftover has gone. The result is what was removed; the folders are not synced (see
// `sync_folders_of`).
[[nodiscard]] tl::expected<std::vector<std::filesystem::path>, std::error_code> sweep_leftovers(
    const std::filesystem::path& target);

// Publishes a complete file under `target` only if that name does not exist yet: the content
// is written to the temporary first and then hard-linked into place, so the name never shows a
// partial file. Fails with std::errc::file_exists when the name is taken (the existing file is
// not touched).
[[nodiscard]] tl::expected<void, std::error_code> create_new(const std::filesystem::path& target,
                                                             std::span<const std::uint8_t> bytes,
                                                             Mode mode);

// Renames `from` to `to` only if nothing exists under `to` (std::errc::file_exists otherwise:
// the file there, and `from`, are left as they were). A link at `from` is moved as the link.
[[nodiscard]] tl::expected<void, std::error_code> rename_new(const std::filesystem::path& from,
                                                             const std::filesystem::path& to);

// Makes the renames and removals in the folder `target` is published in (after its links, as
// `resolve_target`) durable; best effort.
void sync_folder_of(const std::filesystem::path& target);
// The same for several files changed together: each folder they are published in is synced
// once, however many of them it holds and whatever names lead to it (two folders are the same
// when they are one folder on the disk).
void sync_folders_of(std::span<const std::filesystem::path> targets);

// Creates `dir` and any missing parents with mode 0700; folders that exist are left alone.
[[nodiscard]] tl::expected<void, std::error_code> ensure_private_dir(const std::filesystem::path& dir);

// The name of the temporary `replace` and `create_new` write beside `target`.
[[nodiscard]] std::filesystem::path temporary_for(const std::filesystem::path& target);
// The target whose temporary `temporary_for` names `temporary` (in the same folder), or none when
// `temporary` is no such name. A shortened temporary (see the top) names no target by itself:
// it is none here, and `is_cut_temporary`; whose it is, a caller tells by comparing it with
// `temporary_for` of the names it knows.
[[nodiscard]] std::optional<std::filesystem::path> target_of_temporary(const std::filesystem::path& temporary);
[[nodiscard]] bool is_cut_temporary(const std::filesystem::path& temporary);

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
