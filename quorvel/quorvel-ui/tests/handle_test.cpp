/*
 * Sends messages through a handle from worker threads and from the test itself, and checks their
 * order and what ends them. With a proxy handle they go into a window queue, which the test drains
 * in place of an event loop. A callback handle passes each message to a function instead, and a
 * detached one drops the work. Values shared with running threads are atomics, and waiting is done
 * by polling with a limit.
 */
#include "quorvel_ui/handle.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace quorvel_ui;
using namespace std::chrono_literals;

namespace {

struct Tick {
  int n { 0 };
};

// The predicate may have side effects, such as draining a queue, since it runs again after each 1
// ms sleep until it holds.
template <class Pred>
bool eventually(Pred pred, std::chrono::seconds limit = 10s) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(1ms);
  }
  // One last try, for a condition that became true during the final sleep.
  return pred();
}

TEST(Handle, PeriodicTicksArriveAsSeparateMessagesAndTheThreadStopsWithTheQueue) {
  std::atomic<int> woken { 0 };
  window::UserQueue<UserEvent<Tick>> queue([&] { ++woken; });
  // Shared with the closure, so the counter lives as long as the worker thread holds it.
  auto calls = std::make_shared<std::atomic<int>>(0);
  Handle<Tick> handle = Handle<Tick>::proxy(queue.sender());
  handle.spawn_periodic(1ms, [calls] { return Tick { ++*calls }; });

  std::vector<int> seen;
  ASSERT_TRUE(eventually([&] {
    while (auto e = queue.try_receive()) seen.push_back(std::get<user_event::App<Tick>>(*e).message.n);
    return seen.size() >= 5;
  }));
  // The counter is raised before it is read, so the ticks run 1, 2, 3; a lost, merged or reordered
  // one breaks the match.
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<int>(i) + 1);
  EXPECT_GE(woken.load(), 5);

  queue.close();
  // At most one more call: the one whose post failed; then the thread is gone.
  int at_close = calls->load();
  // About thirty periods: a thread still running would count far past the one call allowed.
  std::this_thread::sleep_for(30ms);
  EXPECT_LE(calls->load(), at_close + 1);
}

TEST(Handle, QuitQueuesBehindWhatWasPostedAndSetsTheStopFlag) {
  window::UserQueue<UserEvent<Tick>> queue([] {});
  auto stop = std::make_shared<std::atomic<bool>>(false);
  Handle<Tick> handle = Handle<Tick>::proxy(queue.sender()).with_stop_flag(stop);
  ASSERT_TRUE(queue.sender().send(user_event::App<Tick> { Tick { 7 } }));
  handle.quit();
  EXPECT_TRUE(stop->load());
  auto first = queue.try_receive();
  auto second = queue.try_receive();
  ASSERT_TRUE(first && second);
  // Index 0 is the application message, which was sent before the quit.
  EXPECT_EQ(first->index(), 0u);
  EXPECT_TRUE(std::holds_alternative<user_event::Quit>(*second));
  queue.close();
  handle.quit();  // the loop is gone: nothing happens
}

TEST(Handle, DetachedStartsNothingAndCallbackHandsMessagesOver) {
  Handle<Tick> detached;
  EXPECT_EQ(detached.kind(), HandleKind::Detached);
  bool called = false;
  detached.spawn_periodic(1ms, [&] {
    called = true;
    return Tick {};
  });
  detached.quit();

  auto got = std::make_shared<std::atomic<int>>(0);
  Handle<Tick> cb = Handle<Tick>::callback([got](Tick t) { got->store(t.n); });
  cb.spawn_periodic(20ms, [] { return Tick { 9 }; });
  EXPECT_TRUE(eventually([&] { return got->load() == 9; }));
  // Checked last, so a thread wrongly started above has had the callback's wait in which to run.
  EXPECT_FALSE(called);
}

}  // namespace
