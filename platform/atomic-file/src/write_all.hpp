// The write loop of the state files, apart from the descriptor so a test can hand it a writer
// that misbehaves.
#pragma once

#include <tl/expected.hpp>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <sys/types.h>
#include <system_error>

namespace atomic_file::detail {

// Writes all of `bytes` through `write(data, size)`, which behaves as write(2): it returns the
// number of bytes taken, or -1 with errno set. Short writes and EINTR go round again; a write
// that takes no bytes of a non-empty rest would go round for ever, so it is an I/O error.
template <typename Write>
tl::expected<void, std::error_code> write_all(std::span<const std::uint8_t> bytes, Write&& write) {
  std::size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = write(bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(std::error_code(errno, std::generic_category()));
    }
    if (n == 0) return tl::unexpected(std::make_error_code(std::errc::io_error));
    off += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace atomic_file::detail
