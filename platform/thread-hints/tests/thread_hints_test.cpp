#include "thread_hints/thread_hints.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <thread>

namespace {

thread_hints::Scheduling now() {
  auto s = thread_hints::current();
  EXPECT_TRUE(s.has_value()) << s.error();
  return s.value_or(thread_hints::Scheduling{});
}

// A sandbox or another kernel may refuse a hint; the thread must then keep what it had, and
// what the hint would have changed cannot be checked there.
bool refused(const tl::expected<void, std::string>& hint, int policy, int nice) {
  if (hint) return false;
  EXPECT_EQ(::sched_getscheduler(0), policy) << hint.error();
  EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), nice) << hint.error();
  return true;
}

// Each hint runs on a thread of its own, so the test's other threads keep their scheduling.
template <typename F>
void on_own_thread(F f) {
  std::thread t(f);
  t.join();
}

TEST(ThreadHints, BackgroundIsBatchWorkAtLowerPriorityOnTheCallingThreadOnly) {
  const int policy_before = ::sched_getscheduler(0);
  const int nice_before = ::getpriority(PRIO_PROCESS, 0);
  on_own_thread([] {
    // The test may itself run niced: a niceness beyond the hint's stays.
    const int policy = ::sched_getscheduler(0);
    const int had = ::getpriority(PRIO_PROCESS, 0);
    const int nice = std::max(had, thread_hints::BACKGROUND_NICE);
    const auto done = thread_hints::background();
    if (refused(done, policy, had)) GTEST_SKIP() << done.error();
    EXPECT_EQ(::sched_getscheduler(0), SCHED_BATCH);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), nice);
    EXPECT_EQ(now().nice, nice);
  });
  EXPECT_EQ(::sched_getscheduler(0), policy_before);
  EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), nice_before);
}

TEST(ThreadHints, ShortSlicesKeepTheNormalPolicyAndNiceness) {
  on_own_thread([] {
    const int policy = ::sched_getscheduler(0);
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    const auto done = thread_hints::short_slices();
    if (refused(done, policy, nice)) GTEST_SKIP() << done.error();
    EXPECT_EQ(::sched_getscheduler(0), policy);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), nice);
    // Kernels that keep a slice per thread report it; older ones ignore it and say 0.
    const std::uint64_t slice = now().slice_ns;
    if (slice != 0) {
      EXPECT_EQ(slice, thread_hints::SHORT_SLICE_NS);
    }
  });
}

TEST(ThreadHints, ANicenessTheThreadAlreadyHadStays) {
  on_own_thread([] {
    // Raising the niceness needs no privilege; 12 unless the test already runs nicer.
    const int chosen = std::max(::getpriority(PRIO_PROCESS, 0), 12);
    ASSERT_EQ(::setpriority(PRIO_PROCESS, 0, chosen), 0);
    const int policy = ::sched_getscheduler(0);
    const auto slices = thread_hints::short_slices();
    if (refused(slices, policy, chosen)) GTEST_SKIP() << slices.error();
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), chosen);
    const auto done = thread_hints::background();
    if (refused(done, policy, chosen)) GTEST_SKIP() << done.error();
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), chosen);
    EXPECT_EQ(::sched_getscheduler(0), SCHED_BATCH);
  });
}

}  // namespace
