#include "close_signals/close_signals.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The numbers the watch's calls were given, in order.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> numbers;

  void add(int n) {
    {
      std::lock_guard lock(mutex);
      numbers.push_back(n);
    }
    changed.notify_all();
  }
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 30s, [&] { return numbers.size() >= count; });
  }
};

volatile std::sig_atomic_t g_before_ran = 0;
void before(int) { g_before_ran = 1; }

// Each signal that asks the program to end reaches the call, on the watch's thread, once the
// handler has returned; the handlers that were there before come back with the watch's end.
TEST(CloseSignals, EachSignalReachesTheCallAndTheOldHandlersComeBack) {
  struct sigaction old {};
  struct sigaction mine {};
  mine.sa_handler = &before;
  sigemptyset(&mine.sa_mask);
  ASSERT_EQ(::sigaction(SIGHUP, &mine, &old), 0);
  Seen seen;
  {
    auto watch = close_signals::Watch::start([&](int n) { seen.add(n); }, 1h);
    ASSERT_TRUE(watch) << watch.error().message();
    // Only one watch at a time: the handlers are the process's.
    EXPECT_EQ(close_signals::Watch::start([](int) {}, 1h).error(),
              std::make_error_code(std::errc::device_or_resource_busy));
    std::size_t n = 0;
    for (int s : { SIGTERM, SIGINT, SIGHUP }) {
      ASSERT_EQ(::raise(s), 0);
      ASSERT_TRUE(seen.wait_for(++n)) << "signal " << s << " never reached the call";
      EXPECT_EQ(seen.numbers.back(), s);
    }
    EXPECT_EQ(g_before_ran, 0);
  }
  ASSERT_EQ(::raise(SIGHUP), 0);
  EXPECT_EQ(g_before_ran, 1);
  ASSERT_EQ(::sigaction(SIGHUP, &old, nullptr), 0);
  // Another watch may start once the first is gone.
  EXPECT_TRUE(close_signals::Watch::start([](int) {}, 1h));
}

// A signal the process was told to ignore (nohup's SIGHUP) stays ignored while the watch lives:
// it neither reaches the call nor ends the process, and the others still reach the call.
TEST(CloseSignals, ASignalIgnoredAtTheStartStaysIgnored) {
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(::sigaction(SIGHUP, &ignore, &old), 0);
  Seen seen;
  {
    auto watch = close_signals::Watch::start([&](int n) { seen.add(n); }, 1h);
    ASSERT_TRUE(watch) << watch.error().message();
    ASSERT_EQ(::raise(SIGHUP), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(seen.wait_for(1)) << "SIGTERM never reached the call";
    // The pipe is read in order: had SIGHUP been caught, its byte would have come first.
    EXPECT_EQ(seen.numbers.front(), SIGTERM);
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
  }
  ASSERT_EQ(::sigaction(SIGHUP, &old, nullptr), 0);
}

// A child process whose main thread never comes back, as a program stuck in a frame or a save:
// its watch's call tells the parent each number through a pipe, and the pipe's end of file says
// the child has gone.
class StuckChild {
 public:
  explicit StuckChild(std::chrono::milliseconds grace) {
    int ends[2] = { -1, -1 };
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ends[0]);
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
      const int tell = ends[1];
      auto watch = close_signals::Watch::start(
          [tell](int n) {
            const unsigned char byte = static_cast<unsigned char>(n);
            (void)!::write(tell, &byte, 1);
          },
          grace);
      if (!watch) ::_exit(126);
      const unsigned char ready = 0;
      if (::write(tell, &ready, 1) != 1) ::_exit(125);
      while (true) ::pause();
    }
    ::close(ends[1]);
    reports_ = ends[0];
  }
  ~StuckChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      (void)::waitpid(pid_, nullptr, 0);
    }
    if (reports_ >= 0) ::close(reports_);
  }
  StuckChild(const StuckChild&) = delete;
  StuckChild& operator=(const StuckChild&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  // The next number the child's call was given (0: the watch started), nothing once it has
  // gone or when nothing came within `limit`.
  [[nodiscard]] std::optional<int> next_report(std::chrono::milliseconds limit = 30s) const {
    pollfd readable { .fd = reports_, .events = POLLIN, .revents = 0 };
    if (::poll(&readable, 1, static_cast<int>(limit.count())) != 1) return std::nullopt;
    unsigned char byte = 0;
    if (::read(reports_, &byte, 1) != 1) return std::nullopt;
    return byte;
  }
  // Waits at most `limit` for the child to end; its wait status then.
  [[nodiscard]] std::optional<int> ended(std::chrono::milliseconds limit = 30s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (true) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd readable { .fd = reports_, .events = POLLIN, .revents = 0 };
      if (::poll(&readable, 1, static_cast<int>(left.count())) != 1) continue;
      unsigned char byte = 0;
      if (::read(reports_, &byte, 1) == 0) break;  // a late call's report is passed over
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ { -1 };
  int reports_ { -1 };
};

// A close request the program does not answer leaves it no longer than the watch's grace, and a
// second signal of the first one's kind ends it at once: either way the process ends as the
// signal ends it by default (status 128 + its number). A signal of another kind in between is a
// request like the first and ends nothing.
TEST(CloseSignals, AnUnansweredRequestEndsTheProcessAsTheSignalDoesByDefault) {
  enum class Ends : std::uint8_t { AfterTheGrace, ByTheSameSignalAgain };
  struct Case {
    const char* what;
    std::vector<int> sent;
    Ends ends;
  };
  const Case cases[] = {
    { "SIGTERM, then the grace lapses", { SIGTERM }, Ends::AfterTheGrace },
    { "SIGINT, then the grace lapses", { SIGINT }, Ends::AfterTheGrace },
    { "SIGHUP, then the grace lapses", { SIGHUP }, Ends::AfterTheGrace },
    { "SIGTERM twice", { SIGTERM, SIGTERM }, Ends::ByTheSameSignalAgain },
    { "SIGINT twice", { SIGINT, SIGINT }, Ends::ByTheSameSignalAgain },
    { "SIGHUP twice", { SIGHUP, SIGHUP }, Ends::ByTheSameSignalAgain },
    { "SIGTERM, SIGINT, SIGTERM", { SIGTERM, SIGINT, SIGTERM }, Ends::ByTheSameSignalAgain },
  };
  constexpr auto short_grace = 200ms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StuckChild child(c.ends == Ends::AfterTheGrace ? std::chrono::milliseconds(short_grace) : 1h);
    ASSERT_GT(child.pid(), 0);
    ASSERT_EQ(child.next_report(), 0) << "the child's watch never started";
    const auto first_sent = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < c.sent.size(); ++i) {
      ASSERT_EQ(::kill(child.pid(), c.sent[i]), 0);
      const bool last = i + 1 == c.sent.size();
      if (!last || c.ends == Ends::AfterTheGrace) {
        EXPECT_EQ(child.next_report(), c.sent[i]) << "signal " << c.sent[i] << " never reached the call";
      }
    }
    const auto status = child.ended();
    ASSERT_TRUE(status) << "the child outlived its close request";
    EXPECT_TRUE(WIFSIGNALED(*status)) << "wait status " << *status;
    if (WIFSIGNALED(*status)) {
      EXPECT_EQ(WTERMSIG(*status), c.sent.front());
    }
    if (c.ends == Ends::AfterTheGrace) {
      EXPECT_GE(std::chrono::steady_clock::now() - first_sent, short_grace);
    }
  }
}

}  // namespace
