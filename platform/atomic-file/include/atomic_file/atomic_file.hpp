// Files that hold state are replaced whole or not at all.
//
// `replace` writes a sibling temporary file with a unique name (created O_EXCL|O_NOFOLLOW, so a
// planted file or link is never written through), loops on short writes and EINTR, fsyncs it
// and renames it over the target. On any failure the temporary is removed and the old target is
// left exactly as it was. Readers therefore see either the old or the new content, even if the
// process is killed half-way.
//
// Thread safety: the functions share no state; concurrent savers of one target each publish a
// complete file (the last rename wins).
#pragma once

#include <tl/expected.hpp>

#include <cstdint>
#include <filesystem>
#include <span>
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

// Publishes a complete file under `target` only if that name does not exist yet: the content
// is written to a temporary first and then hard-linked into place, so the name never shows a
// partial file. Fails with std::errc::file_exists when the name is taken (the existing file is
// not touched).
[[nodiscard]] tl::expected<void, std::error_code> create_new(const std::filesystem::path& target,
                                                             std::span<const std::uint8_t> bytes,
                                                             Mode mode);

// Creates `dir` and any missing parents with mode 0700; folders that exist are left alone.
[[nodiscard]] tl::expected<void, std::error_code> ensure_private_dir(const std::filesystem::path& dir);

}  // namespace atomic_file
