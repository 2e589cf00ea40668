// libsodium's start, with sodium_init wrapped at link time (see CMakeLists.txt) so that a test
// can make it fail. Each test that needs a first start of its own runs in a fresh process.
#include "sodium_start/sodium_start.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

extern "C" int __real_sodium_init(void);  // NOLINT(bugprone-reserved-identifier)

namespace {

std::atomic<bool> fail_start{false};
std::atomic<int> starts{0};

}  // namespace

extern "C" int __wrap_sodium_init(void) {  // NOLINT(bugprone-reserved-identifier)
  ++starts;
  return fail_start ? -1 : __real_sodium_init();
}

namespace {

class SodiumStart : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Every thread that asks at once gets the one answer from a single start, and libsodium is
// then ready.
TEST_F(SodiumStart, StartsOnceForEveryThread) {
  EXPECT_EXIT(
      {
        std::vector<std::thread> threads;
        std::atomic<int> ok{0};
        for (int i = 0; i < 8; ++i) {
          threads.emplace_back([&ok] { ok += sodium_start::start().has_value() ? 1 : 0; });
        }
        for (auto& t : threads) t.join();
        sodium_start::start_or_fail();
        std::exit(ok == 8 && starts == 1 && __real_sodium_init() == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A failed start is an error every later call sees, not retried; where nothing can fail it
// ends the process through the fatal hook with the start's text.
TEST_F(SodiumStart, AFailedStartIsAnErrorEveryCallSees) {
  EXPECT_EXIT(
      {
        fail_start = true;
        const auto first = sodium_start::start();
        fail_start = false;
        const auto second = sodium_start::start();
        std::exit(!first && first.error() == sodium_start::FALLO && !second && starts == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        fail_start = true;
        sodium_start::start_or_fail();
      },
      ::testing::ExitedWithCode(101), "libsodium no se pudo iniciar");
}

}  // namespace
