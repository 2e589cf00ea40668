/*
 * Takes the core count from the thread's affinity mask and the runnable count from one read of
 * /proc/loadavg, then subtracts. Parsing is apart from reading, so it can be run on any text; each
 * failure comes back as a message.
 */
#include "thread_hints/free_cores.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace thread_hints {

namespace {

// Reads errno, so call it before anything else can change it.
tl::unexpected<std::string> failure(std::string_view what) {
  return tl::unexpected(std::string(what) + ": " + std::strerror(errno));
}

// The cores of the calling thread's affinity mask.
tl::expected<std::uint32_t, std::string> usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return failure("sched_getaffinity");
  return static_cast<std::uint32_t>(CPU_COUNT(&set));
}

}  // namespace

tl::expected<std::uint32_t, std::string> free_cores_from(std::string_view loadavg, std::uint32_t cores) {
  // "0.52 0.58 0.59 3/1234 56789": three averages, then runnable/total tasks.
  std::size_t at = 0;
  // Steps past three spaces: in the example above, `at` goes 5, 10, 15 and stops on the "3".
  for (int field = 0; field < 3; ++field) {
    at = loadavg.find(' ', at);
    if (at == std::string_view::npos) return tl::unexpected(std::string("no runnable count in the load figures"));
    ++at;
  }
  const std::string_view rest = loadavg.substr(at);
  std::uint32_t runnable = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), runnable);
  // The end check must come before `*end`, which would otherwise read past the view. A count too
  // large for 32 bits is refused through `error`.
  if (error != std::errc{} || end == rest.data() || end == rest.data() + rest.size() || *end != '/') {
    return tl::unexpected(std::string("no runnable count in the load figures"));
  }
  // The caller is running, so it is counted; a count of 0 (some sandboxes) still leaves it its core.
  runnable = std::max<std::uint32_t>(runnable, 1);
  // Compared first because unsigned subtraction would wrap: 8 cores with 48 runnable gives 0.
  return cores > runnable ? cores - runnable : 0;
}

tl::expected<std::uint32_t, std::string> free_cores() {
  const auto cores = usable_cores();
  if (!cores) return tl::unexpected(cores.error());
  const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure("/proc/loadavg");
  std::array<char, 128> text{};
  ssize_t got = 0;
  do {
    got = ::read(fd, text.data(), text.size());
  } while (got < 0 && errno == EINTR);
  // close may overwrite errno, so the read's value is kept for the message.
  const int read_errno = errno;
  ::close(fd);
  if (got < 0) {
    errno = read_errno;
    return failure("/proc/loadavg");
  }
  // An empty read gives an empty view, which the parser refuses.
  return free_cores_from(std::string_view(text.data(), static_cast<std::size_t>(got)), *cores);
}

}  // namespace thread_hints
