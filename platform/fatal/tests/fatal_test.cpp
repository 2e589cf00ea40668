/*
 * Runs each fatal ending in a child process, matching its exit status and its standard error.
 * Hooks and redirected descriptors therefore stay in the child and do not reach other tests.
 */
#include "fatal/fatal.hpp"

#include <gtest/gtest.h>
#include <test_support/full_pipe.hpp>

#include <string>
#include <thread>
#include <unistd.h>

namespace {

TEST(FatalDeathTest, EndsWithStatus101AndItsText) {
  EXPECT_EXIT(fatal::fail("broken invariant"), testing::ExitedWithCode(101), "broken invariant");
}

TEST(FatalDeathTest, FromAnotherThread) {
  // The join never completes normally: the worker's _exit ends the whole process.
  EXPECT_EXIT(
      {
        std::thread t([] { fatal::fail("worker broke"); });
        t.join();
      },
      testing::ExitedWithCode(101), "worker broke");
}

TEST(FatalDeathTest, HookRunsAndAReturningHookStillEnds) {
  EXPECT_EXIT(
      {
        fatal::set_hook([](std::string_view text) {
          std::string line = "hooked: " + std::string(text) + "\n";
          (void)!::write(2, line.data(), line.size());
        });
        fatal::fail("x");
      },
      testing::ExitedWithCode(101), "hooked: x");
}

// Standard error a pipe nobody reads, full: the report is left unsaid and the process still
// ends, with the same status.
TEST(FatalDeathTest, AFullStandardErrorDoesNotKeepTheProcessFromEnding) {
  // The empty pattern matches any output, so the status is what counts; a report that blocked
  // forever would never reach it.
  EXPECT_EXIT(
      {
        test_support::FullPipe full;
        ::dup2(full.write_end(), 2);
        fatal::fail("nobody reads this");
      },
      testing::ExitedWithCode(101), "");
}

}  // namespace
