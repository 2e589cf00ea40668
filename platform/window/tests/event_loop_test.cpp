/*
 * Plays prepared scripts of window events through the event loop and checks which handler calls
 * come out, and in what order. A test fills the script, moves the backend into the loop and calls
 * run, which comes back once the script is used up, a handler exits the loop, the display is lost
 * or a wait fails. A recording handler turns calls into strings, so a whole run compares as one
 * list, and its hooks let a test act on the loop from inside a call. The user queue is tested with
 * a second thread that wakes the loop, and the debug text of logical keys is checked without a
 * loop.
 */
#include "window/event_loop.hpp"
#include "window/scripted.hpp"
#include "window/user_queue.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace window;
using namespace std::chrono_literals;

namespace {

// Records what the loop hands it; optional hooks act on events.
struct Recorder : Handler {
  // One entry per recorded call, in call order; the tests compare the whole list, so an extra or
  // missing call fails them too.
  std::vector<std::string> log;
  std::function<void(EventLoop&, const WindowEvent&)> on_event;
  std::function<void(EventLoop&)> on_idle;
  std::function<void(EventLoop&)> on_user;

  void resumed(EventLoop&) override { log.push_back("resumed"); }
  void suspended(EventLoop&) override { log.push_back("suspended"); }
  void window_event(EventLoop& loop, WindowId, const WindowEvent& e) override {
    // Events other than redraws are logged by their position in the WindowEvent variant: Focused
    // gives "event3" and CloseRequested "event5". Reordering the variant's alternatives changes
    // the strings the tests expect.
    log.push_back(std::holds_alternative<RedrawRequested>(e) ? "redraw" : "event" + std::to_string(e.index()));
    if (on_event) on_event(loop, e);
  }
  // Leaves no log entry, so the compared lists do not depend on how many wake-ups arrive.
  void user_wake(EventLoop& loop) override {
    if (on_user) on_user(loop);
  }
  void about_to_wait(EventLoop& loop) override {
    log.push_back("idle");
    if (on_idle) on_idle(loop);
  }
  void display_lost(EventLoop&, const DisplayLost& lost) override {
    log.push_back("lost " + std::to_string(static_cast<int>(lost.cause)) + ": " + lost.why);
  }
  void refused(EventLoop&, const Refusal& refusal) override {
    log.push_back("refused: " + refusal.request + ", " + std::string(outcome_text(refusal.outcome)));
  }
};

TEST(EventLoop, RedrawRequestsCoalescePerWindowAndAreServedAfterTheEvents) {
  auto backend = std::make_unique<ScriptedBackend>();
  // Taken before the backend is moved into the loop. The move hands over the pointer and not the
  // object, so the reference stays good for as long as the loop lives.
  ScriptedBackend& script = *backend;
  (void)script.create_window({ .title = "a" });
  script.event(Focused { true }).event(Focused { false }).event(RedrawRequested {});
  EventLoop loop(std::move(backend));
  Recorder r;
  r.on_event = [&](EventLoop& l, const WindowEvent& e) {
    if (!std::holds_alternative<RedrawRequested>(e)) l.request_redraw(*script.window_id(0));
  };
  ASSERT_TRUE(loop.run(r));
  // Two focus events each ask for a redraw, the window system asked once more: one redraw.
  std::vector<std::string> expected { "resumed", "event3", "event3", "redraw", "idle" };
  EXPECT_EQ(r.log, expected);
}

// A wait that fails ends the loop with the backend's text, after the events before it; nothing
// of the script after it is played.
TEST(EventLoop, AFailedWaitEndsTheLoopWithItsError) {
  auto backend = std::make_unique<ScriptedBackend>();
  ScriptedBackend& script = *backend;
  (void)script.create_window({});
  script.event(Focused { true }).fail("connection lost").event(Focused { false });
  EventLoop loop(std::move(backend));
  Recorder r;
  auto ran = loop.run(r);
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error(), "connection lost");
  // The pass cut short by the failure is still completed: its event is delivered and "idle"
  // follows before run returns the error.
  EXPECT_EQ(r.log, (std::vector<std::string> { "resumed", "event3", "idle" }));
}

// A lost display is a value the loop hands its handler, after the events before it and as its
// last call: no redraw asked for, no event or pass after it, and the loop ends without error.
TEST(EventLoop, ALostDisplayIsTheHandlersLastCall) {
  auto backend = std::make_unique<ScriptedBackend>();
  ScriptedBackend& script = *backend;
  (void)script.create_window({});
  script.event(Focused { true })
      .lose_display(DisplayLostCause::MainWindowDestroyed, "cut")
      .event(Focused { false })
      .pass()
      .event(Focused { false });
  EventLoop loop(std::move(backend));
  Recorder r;
  // Leaves a redraw pending when the display goes, so the absence of "redraw" and "idle" in the
  // log shows that the pass is abandoned.
  r.on_event = [&](EventLoop& l, const WindowEvent&) { l.request_redraw(*script.window_id(0)); };
  ASSERT_TRUE(loop.run(r));
  EXPECT_EQ(r.log, (std::vector<std::string> { "resumed", "event3", "lost 1: cut" }));
}

// A refusal is handed over in its place among the events, and the loop goes on.
TEST(EventLoop, ARefusalIsHandedOverAndTheLoopGoesOn) {
  auto backend = std::make_unique<ScriptedBackend>();
  ScriptedBackend& script = *backend;
  (void)script.create_window({});
  script.event(Focused { true })
      .refuse({ .outcome = RefusalOutcome::ClipboardAnswerDropped, .request = "X_ChangeProperty", .error = {}, .text = {} })
      .event(Focused { false })
      .pass()
      .event(Focused { true });
  EventLoop loop(std::move(backend));
  Recorder r;
  ASSERT_TRUE(loop.run(r));
  // The first "idle" closes the pass holding the refusal and both events around it; the second
  // belongs to the event behind pass().
  EXPECT_EQ(r.log, (std::vector<std::string> { "resumed", "event3", "refused: X_ChangeProperty, the clipboard answer is dropped",
                                               "event3", "idle", "event3", "idle" }));
}

// Only the redraw the window system asked for counts as an exposure, once; those the program
// asks for do not.
TEST(EventLoop, ARedrawAskedForWhileRedrawingIsServedInTheNextPassWithoutSleeping) {
  auto backend = std::make_unique<ScriptedBackend>();
  ScriptedBackend& script = *backend;
  (void)script.create_window({});
  script.event(RedrawRequested {});
  EventLoop loop(std::move(backend));
  Recorder r;
  int redraws = 0;
  std::vector<bool> exposed;
  r.on_event = [&](EventLoop& l, const WindowEvent& e) {
    if (!std::holds_alternative<RedrawRequested>(e)) return;
    const WindowId id = *script.window_id(0);
    // Asked twice on purpose: the first call takes the mark and the second must find it gone. Only
    // the first redraw came from the script, so three redraws give true, false and then four times
    // false.
    exposed.push_back(l.take_exposed(id));
    exposed.push_back(l.take_exposed(id));
    // Requests follow the first and second redraws but not the third, so the loop runs out of work
    // and run can return.
    if (++redraws < 3) l.request_redraw(id);
  };
  ASSERT_TRUE(loop.run(r));
  EXPECT_EQ(redraws, 3);
  EXPECT_GE(script.polls(), 2u);
  EXPECT_EQ(exposed, (std::vector<bool> { true, false, false, false, false, false }));
}

// A second window made while the script runs gets its events by creation index, and once it
// is destroyed its events are dropped.
TEST(ScriptedBackend, AWindowMadeDuringTheRunTakesItsEventsUntilItIsDestroyed) {
  auto backend = std::make_unique<ScriptedBackend>();
  ScriptedBackend& script = *backend;
  (void)script.create_window({ .title = "main" });
  std::optional<WindowId> second;
  // Runs when the script reaches this step, not here, so `second` is still empty until the loop is
  // running. The later steps name the window by its index 1, which needs no id in advance.
  script.call([&] { second = *script.create_window({ .title = "second" }); });
  script.event(Focused { true }, 1).pass();
  // The pass() before this lets the second window's first event be delivered while the window
  // still exists.
  script.call([&] { script.destroy_window(*second); });
  script.event(Focused { false }, 1).event(Focused { false }, 0);
  EventLoop loop(std::move(backend));
  std::vector<std::pair<WindowId, bool>> seen;
  struct ById : Handler {
    std::vector<std::pair<WindowId, bool>>* seen;
    void resumed(EventLoop&) override {}
    void window_event(EventLoop&, WindowId id, const WindowEvent& e) override {
      if (const auto* f = std::get_if<Focused>(&e)) seen->emplace_back(id, f->focused);
    }
    void user_wake(EventLoop&) override {}
    void about_to_wait(EventLoop&) override {}
  } handler;
  handler.seen = &seen;
  ASSERT_TRUE(loop.run(handler));
  ASSERT_TRUE(second);
  // The event sent to index 1 after the destruction is absent, while index 0 still reaches the
  // main window: destroying a window does not shift the indices of the others.
  EXPECT_EQ(seen, (std::vector<std::pair<WindowId, bool>> { { *second, true }, { *script.window_id(0), false } }));
}

TEST(EventLoop, WaitUntilStopsTheScriptedClockAtTheDeadline) {
  auto backend = std::make_unique<ScriptedBackend>();
  ScriptedBackend& script = *backend;
  (void)script.create_window({});
  script.event(Focused { true }).advance(1s);
  EventLoop loop(std::move(backend));
  Recorder r;
  std::vector<Instant> wakes;
  r.on_idle = [&](EventLoop& l) {
    wakes.push_back(l.now());
    // The wake is recorded before the count is tested, so deadlines are set on the first three
    // wakes only. With the first at 0 ms, the others fall at 300, 600 and 900 ms; the plain wait
    // then lets the last 100 ms of the advance pass without another wake.
    if (wakes.size() < 4) l.set_control_flow(WaitUntil { l.now() + 300ms });
    else l.set_control_flow(Wait {});
  };
  ASSERT_TRUE(loop.run(r));
  ASSERT_EQ(wakes.size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(wakes[i] - wakes[i - 1], 300ms) << i;
  EXPECT_EQ(script.now() - script.start(), 1s);  // the rest of the advance after the last deadline
}

TEST(EventLoop, ExitStopsBeforeTheNextEvent) {
  auto backend = std::make_unique<ScriptedBackend>();
  ScriptedBackend& script = *backend;
  (void)script.create_window({});
  script.event(CloseRequested {}).event(Focused { true });
  EventLoop loop(std::move(backend));
  Recorder r;
  r.on_event = [&](EventLoop& l, const WindowEvent&) { l.exit(); };
  ASSERT_TRUE(loop.run(r));
  // Neither the second event nor an "idle" appears: exit takes effect as soon as the handler
  // returns, within the same batch.
  std::vector<std::string> expected { "resumed", "event5" };
  EXPECT_EQ(r.log, expected);
}

TEST(UserQueue, SendsWakeTheLoopAndFailOnceClosed) {
  auto backend = std::make_unique<ScriptedBackend>();
  ScriptedBackend& script = *backend;
  script.set_idle_limit(10s);
  // The waker is fetched while the test still has the backend at hand; a send from the producer
  // thread uses it to rouse the loop.
  UserQueue<int> queue(script.waker());
  UserSender<int> sender = queue.sender();
  EventLoop loop(std::move(backend));
  Recorder r;
  std::vector<int> got;
  r.on_user = [&](EventLoop& l) {
    // Drains the queue instead of taking one value per wake, so values whose wake-ups merge into
    // one call are not left behind.
    while (auto v = queue.try_receive()) {
      got.push_back(*v);
      if (*v == 3) l.exit();
    }
  };
  std::thread producer([sender] {
    for (int i = 1; i <= 3; ++i) {
      std::this_thread::sleep_for(5ms);
      EXPECT_TRUE(sender.send(i));
    }
  });
  ASSERT_TRUE(loop.run(r));
  // Joined before the queue is closed, so all three sends happen on an open queue and must
  // succeed.
  producer.join();
  EXPECT_EQ(got, (std::vector<int> { 1, 2, 3 }));
  queue.close();
  EXPECT_FALSE(sender.send(4));
  // A default-made sender belongs to no queue and reports failure just as one whose queue has
  // closed.
  EXPECT_FALSE(UserSender<int> {}.send(5));
}

TEST(LogicalKey, DebugForms) {
  EXPECT_EQ(debug(NamedKey { "ArrowUp" }), "Named(ArrowUp)");
  EXPECT_EQ(debug(CharacterKey { "a" }), "Character(\"a\")");
  EXPECT_EQ(debug(UnidentifiedKey { 38 }), "Unidentified(NativeKeyCode(38))");
  EXPECT_EQ(debug(DeadKey {}), "Dead(None)");
  // The code point is written in hexadecimal padded to four digits, so 0xB4 becomes 00B4.
  EXPECT_EQ(debug(DeadKey { U'\u00B4' }), "Dead(Some(U+00B4))");
}

}  // namespace
