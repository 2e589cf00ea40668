#include "close_signals/close_signals.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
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
    auto watch = close_signals::Watch::start([&](int n) { seen.add(n); });
    ASSERT_TRUE(watch) << watch.error().message();
    // Only one watch at a time: the handlers are the process's.
    EXPECT_EQ(close_signals::Watch::start([](int) {}).error(), std::make_error_code(std::errc::device_or_resource_busy));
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
  EXPECT_TRUE(close_signals::Watch::start([](int) {}));
}

}  // namespace
