#include "thread_hints/free_cores.hpp"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

TEST(FreeCores, ReadFromTheRunnableCount) {
  struct Case {
    std::string_view loadavg;
    std::uint32_t cores;
    std::optional<std::uint32_t> free;  // none: the text is refused
  };
  const Case cases[] = {
      {"0.52 0.58 0.59 1/1234 56789\n", 8, 7},  // only the caller runs
      {"3.00 2.00 1.00 3/400 99\n", 8, 5},
      {"11.2 14.9 18.0 8/900 1\n", 8, 0},       // every core taken, the caller's included
      {"47.0 45.3 31.3 48/392 30304\n", 8, 0},  // more runnable than cores
      {"0.00 0.00 0.00 0/10 5\n", 4, 3},        // a sandbox that counts nobody
      {"0.00 0.00 0.00 1/10 5", 1, 0},          // one core: it is the caller's
      {"", 8, std::nullopt},
      {"0.52 0.58 0.59", 8, std::nullopt},
      {"0.52 0.58 0.59 x/1234 5", 8, std::nullopt},
      {"0.52 0.58 0.59 12", 8, std::nullopt},
      {"0.52 0.58 0.59 99999999999/1 5", 8, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto free = thread_hints::free_cores_from(c.loadavg, c.cores);
    ASSERT_EQ(free.has_value(), c.free.has_value()) << "'" << c.loadavg << "'";
    if (c.free) {
      EXPECT_EQ(*free, *c.free) << "'" << c.loadavg << "'";
    }
  }
}

// With a spinning thread on every core the caller may use, none is free, however busy the rest
// of the machine is.
TEST(FreeCores, NoneWhileEveryCoreSpins) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  const int cores = CPU_COUNT(&set);
  std::atomic<bool> stop{false};
  std::atomic<int> spinning{0};
  std::vector<std::thread> spinners;
  for (int i = 0; i < cores; ++i) {
    spinners.emplace_back([&] {
      spinning.fetch_add(1);
      while (!stop.load(std::memory_order_relaxed)) {
      }
    });
  }
  while (spinning.load() < cores) std::this_thread::yield();
  const auto free = thread_hints::free_cores();
  stop = true;
  for (auto& t : spinners) t.join();
  ASSERT_TRUE(free.has_value()) << free.error();
  EXPECT_EQ(*free, 0U);
}

}  // namespace
