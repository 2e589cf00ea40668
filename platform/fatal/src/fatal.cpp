#include "fatal/fatal.hpp"

#include <atomic>
#include <cerrno>
#include <string>
#include <unistd.h>

namespace fatal {
namespace {

std::atomic<Hook> g_hook{nullptr};

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

}  // namespace

Hook set_hook(Hook hook) noexcept { return g_hook.exchange(hook); }

void fail(std::string_view text) noexcept {
  if (Hook h = g_hook.load()) {
    h(text);
  } else {
    std::string line(text);
    line += '\n';
    write_all(STDERR_FILENO, line.data(), line.size());
  }
  // _exit: other threads may hold locks that atexit handlers would need.
  ::_exit(EXIT_STATUS);
}

}  // namespace fatal
