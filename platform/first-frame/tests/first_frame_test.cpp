#include "first_frame/first_frame.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The whole life of the process-wide moment, in order: nothing expected, expected, shown, and
// expected again after it was shown.
TEST(FirstFrame, WaitHoldsOnlyBetweenExpectAndShown) {
  first_frame::wait();  // a program that expects no frame never waits

  first_frame::expect();
  std::atomic<bool> past { false };
  std::thread waiter([&] {
    first_frame::wait();
    past = true;
  });
  // Not a timing condition: a waiter let through before the frame would most likely be past
  // by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(past);
  first_frame::shown();
  waiter.join();
  EXPECT_TRUE(past);

  first_frame::expect();  // the first frame is behind the process: nothing waits again
  first_frame::wait();
}

}  // namespace
