// A pipe filled to the brim that nobody reads: a write on its writing end waits for room for
// ever, as on the standard output of `program | sleep 600` once it is full. The writing end
// blocks as any pipe's does; the test holds the reading end, so a write never finds the pipe
// broken. When no pipe can be made or filled the constructor throws, which fails the test that
// wanted it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>

namespace test_support {

class FullPipe {
 public:
  FullPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    read_ = ends[0];
    write_ = ends[1];
    const int flags = ::fcntl(write_, F_GETFL);
    if (flags < 0 || ::fcntl(write_, F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(read_, F_SETFL, ::fcntl(read_, F_GETFL) | O_NONBLOCK) != 0) {
      fail("fcntl");
    }
    const std::string block(4096, 'x');
    for (ssize_t n; (n = ::write(write_, block.data(), block.size())) > 0;) filler_ += static_cast<std::size_t>(n);
    if (errno != EAGAIN) fail("filling the pipe");
    // Whoever writes on it finds a plain pipe, on which a write waits.
    if (::fcntl(write_, F_SETFL, flags) != 0) fail("fcntl");
  }
  FullPipe(const FullPipe&) = delete;
  FullPipe& operator=(const FullPipe&) = delete;
  ~FullPipe() { close_both(); }

  [[nodiscard]] int write_end() const { return write_; }

  // Reads all the pipe holds now, which makes room in it, and returns what was written into it
  // after the filling.
  std::string drain() {
    std::string after;
    char buffer[4096];
    for (ssize_t n; (n = ::read(read_, buffer, sizeof buffer)) > 0;) {
      const std::size_t skip = std::min(filler_, static_cast<std::size_t>(n));
      filler_ -= skip;
      after.append(buffer + skip, static_cast<std::size_t>(n) - skip);
    }
    return after;
  }

 private:
  [[noreturn]] void fail(const char* what) {
    const int error = errno;
    close_both();
    throw std::system_error(error, std::generic_category(), what);
  }
  void close_both() {
    for (int* fd : { &read_, &write_ }) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  int read_ { -1 };
  int write_ { -1 };
  std::size_t filler_ { 0 };  // the bytes of the filling still in the pipe
};

}  // namespace test_support
