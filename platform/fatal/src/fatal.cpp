#include "fatal/fatal.hpp"

#include <std_streams/std_streams.hpp>

#include <atomic>
#include <chrono>
#include <unistd.h>

namespace fatal {
namespace {

std::atomic<Hook> g_hook{nullptr};

// A report that standard error does not take by then is left unsaid: the process must end.
constexpr std::chrono::seconds REPORT_WAIT{1};

}  // namespace

Hook set_hook(Hook hook) noexcept { return g_hook.exchange(hook); }

void fail(std::string_view text) noexcept {
  if (Hook h = g_hook.load()) {
    h(text);
  } else {
    (void)std_streams::standard_error().line(text, std_streams::Clock::now() + REPORT_WAIT);
  }
  // _exit: other threads may hold locks that atexit handlers would need.
  ::_exit(EXIT_STATUS);
}

}  // namespace fatal
