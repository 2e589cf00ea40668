#include "runtime_fixture.hpp"

#include "quorvel_ui/eventloop/detail/acquire.hpp"

#include <quorvel_hal/aviso.hpp>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;
using fake::RuntimeTest;
using test_app::journal;
using test_app::Msg;

namespace {

TEST_F(RuntimeTest, StartUpCreatesAHiddenWindowRunsInitOnceAndShowsItAfterwards) {
  bool visible_at_init = true;
  journal().on_init = [&](auto&) { visible_at_init = script().windows().at(0).visible; };
  script().pass().event(window::CloseRequested {});
  run([&](fake::Runtime& rt) {
    const auto& w = script().windows().at(0);
    EXPECT_EQ(w.attributes.title, "prueba · runtime");
    EXPECT_EQ(w.attributes.width, 1080u);
    EXPECT_EQ(w.attributes.height, 760u);
    EXPECT_FALSE(w.attributes.visible);
    EXPECT_TRUE(w.visible);
    EXPECT_TRUE(w.ime_allowed);
    EXPECT_TRUE(rt.state().has_value());
  });
  EXPECT_FALSE(visible_at_init);
  EXPECT_EQ(journal().inits, 1);
  // Closing ends the loop without calling the application.
  EXPECT_EQ(journal().updates, 0);
  EXPECT_EQ(log->presents, 1);  // the first frame, asked for at resume
}

// The first state and the typesetter are made while the GPU device is, when the stack's
// factory runs them then; after it, once, when it does not.
TEST_F(RuntimeTest, InitRunsOnceWhileTheDeviceIsMade) {
  bool pending_at_init = false;
  journal().on_init = [&](auto&) { pending_at_init = log->device_pending; };
  script().pass().event(window::CloseRequested {});
  run();
  EXPECT_TRUE(pending_at_init);
  EXPECT_EQ(journal().inits, 1);
  EXPECT_EQ(log->presents, 1);
}

TEST_F(RuntimeTest, InitRunsOnceAfterAStackThatDidNotRunItWhileMakingTheDevice) {
  log->run_meanwhile = false;
  bool pending_at_init = true;
  journal().on_init = [&](auto&) { pending_at_init = log->device_pending; };
  script().pass().event(window::CloseRequested {});
  run([](fake::Runtime& rt) { EXPECT_TRUE(rt.state().has_value()); });
  EXPECT_FALSE(pending_at_init);
  EXPECT_EQ(journal().inits, 1);
  EXPECT_EQ(log->presents, 1);
}

// An application that names a least size gets it on its main window; one that names none
// leaves the window free.
struct LeastSizeApp : test_app::TestApp {
  static constexpr quorvel_ui::WindowSize min_window_size { 900, 640 };
};
static_assert(quorvel_ui::App<LeastSizeApp>);

TEST_F(RuntimeTest, TheMainWindowTakesTheApplicationsLeastSize) {
  script().pass().event(window::CloseRequested {});
  run([&](fake::Runtime&) {
    const auto& w = script().windows().at(0);
    EXPECT_EQ(w.attributes.min_width, 0u);
    EXPECT_EQ(w.attributes.min_height, 0u);
  });

  auto owned = std::make_unique<window::ScriptedBackend>();
  owned->pass().event(window::CloseRequested {});
  quorvel_ui::Platform platform {
    [&owned]() -> tl::expected<std::unique_ptr<window::Backend>, std::string> {
      return std::unique_ptr<window::Backend>(std::move(owned));
    },
    fake::factory(log),
  };
  std::optional<window::WindowAttributes> made;
  quorvel_ui::run_on<LeastSizeApp>(std::move(platform), [&](auto&, window::EventLoop& loop) {
    made = static_cast<window::ScriptedBackend&>(loop.backend()).windows().at(0).attributes;
  });
  ASSERT_TRUE(made);
  EXPECT_EQ(made->min_width, 900u);
  EXPECT_EQ(made->min_height, 640u);
  EXPECT_EQ(made->width, 1080u);  // it still opens at the usual size
}

// An application with a last word gets it once at the end of the run, whichever way the run
// ends (the window's close request, a quit, a lost display), with the model as the messages
// before it left it; nothing goes through `update` for it, and the process is ended with the
// status it gives.
// A platform on the scripted backend whose end of the process only records the status.
quorvel_ui::Platform ending_into(std::vector<int>& ended, std::unique_ptr<window::ScriptedBackend> owned,
                                 std::shared_ptr<fake::PresenterLog> log) {
  auto backend = std::make_shared<std::unique_ptr<window::ScriptedBackend>>(std::move(owned));
  return quorvel_ui::Platform {
    [backend]() -> tl::expected<std::unique_ptr<window::Backend>, std::string> {
      return std::unique_ptr<window::Backend>(std::move(*backend));
    },
    fake::factory(std::move(log)),
    {},
    [&ended](int status) { ended.push_back(status); },
  };
}

struct LastWordApp : test_app::TestApp {
  static int on_close(Model& model) {
    journal().lines.push_back("close:" + std::to_string(model.count));
    return 7;
  }
};
static_assert(quorvel_ui::App<LastWordApp>);

TEST_F(RuntimeTest, EveryEndOfTheRunGivesTheApplicationItsLastWord) {
  enum class Way : std::uint8_t { Close, Quit, LostDisplay };
  for (const Way way : { Way::Close, Way::Quit, Way::LostDisplay }) {
    SCOPED_TRACE(static_cast<int>(way));
    journal() = {};
    auto owned = std::make_unique<window::ScriptedBackend>();
    owned->pass();
    owned->call([] {
      journal().key_to_msg = [](const quorvel_entrada::KeyEvent& k) {
        return Msg { k.key == quorvel_entrada::Key(quorvel_entrada::NamedKey::Escape) ? Msg::Kind::Quit : Msg::Kind::Key, "k" };
      };
    });
    owned->event(fake::arrow("ArrowUp")).event(fake::arrow("ArrowUp")).pass();
    switch (way) {
      case Way::Close: owned->event(window::CloseRequested {}); break;
      case Way::Quit: owned->event(fake::arrow("Escape")); break;
      case Way::LostDisplay: owned->lose_display(window::DisplayLostCause::MainWindowDestroyed, "cut"); break;
    }
    // Nothing after the end reaches the application.
    owned->pass().event(fake::arrow("ArrowUp")).pass().event(window::CloseRequested {}).pass();
    owned->set_idle_limit(std::chrono::milliseconds(200));
    std::vector<int> ended;
    quorvel_ui::Platform platform = ending_into(ended, std::move(owned), log);
    std::optional<int> count;
    quorvel_ui::run_on<LastWordApp>(std::move(platform), [&](auto& rt, window::EventLoop&) {
      count = rt.state()->model->count;
    });
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::count(journal().lines.begin(), journal().lines.end(), "close:2"), 1);
    ASSERT_FALSE(journal().lines.empty());
    EXPECT_EQ(journal().lines.back(), "close:2");
    EXPECT_EQ(ended, std::vector<int> { 7 });
  }
}

// Without a last word a lost display still ends the process, with status 1: its windows cannot
// be taken down on a broken connection.
TEST_F(RuntimeTest, ALostDisplayEndsTheProcessWithoutALastWord) {
  auto owned = std::make_unique<window::ScriptedBackend>();
  owned->pass().lose_display(window::DisplayLostCause::ConnectionBroke, "cut").pass();
  std::vector<int> ended;
  quorvel_ui::Platform platform = ending_into(ended, std::move(owned), log);
  testing::internal::CaptureStderr();
  quorvel_ui::run_on<test_app::TestApp>(std::move(platform));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ended, std::vector<int> { 1 });
  EXPECT_NE(err.find("quorvel-ui · se perdió el display: cut; termino"), std::string::npos) << err;
}

// A refusal of the window system on another program's window ends nothing: the application goes
// on taking keys, and each kind of refusal is said once, however often it comes.
TEST_F(RuntimeTest, RefusalsEndNothingAndEachKindIsSaidOnce) {
  const auto refusal = [](window::RefusalOutcome outcome, std::string request, std::string error) {
    std::string text = error + " in request " + request + " on 0x600002";
    return window::Refusal { outcome, std::move(request), std::move(error), std::move(text) };
  };
  const window::Refusal answer =
      refusal(window::RefusalOutcome::ClipboardAnswerDropped, "X_ChangeProperty", "BadWindow (invalid Window parameter)");
  const window::Refusal drag =
      refusal(window::RefusalOutcome::DragEnded, "X_SendEvent", "BadWindow (invalid Window parameter)");
  journal().key_to_msg = [](const quorvel_entrada::KeyEvent&) { return Msg { Msg::Kind::Key, "k" }; };
  script().pass().event(fake::arrow("ArrowUp")).refuse(answer).refuse(answer).pass().refuse(drag).refuse(answer);
  script().event(fake::arrow("ArrowUp")).pass().refuse(drag).event(window::CloseRequested {});
  testing::internal::CaptureStderr();
  run([](fake::Runtime& rt) { EXPECT_TRUE(rt.state().has_value()); });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(journal().updates, 2) << "the keys after the refusals did not reach the application";
  const auto count = [&](const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = err.find(line); at != std::string::npos; at = err.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("quorvel-ui · el sistema de ventanas rechazó X_ChangeProperty: BadWindow (invalid Window parameter) in "
                  "request X_ChangeProperty on 0x600002; the clipboard answer is dropped, sigo\n"),
            1u)
      << err;
  EXPECT_EQ(count("quorvel-ui · el sistema de ventanas rechazó X_SendEvent: BadWindow (invalid Window parameter) in "
                  "request X_SendEvent on 0x600002; the drag ends, sigo\n"),
            1u)
      << err;
  EXPECT_EQ(count("rechazó"), 2u) << err;
  EXPECT_EQ(err.find("se perdió el display"), std::string::npos) << err;
}

TEST_F(RuntimeTest, MessagesOfOnePassGiveOneFrameAndUnchangedRedrawsAreRetained) {
  script().pass();
  script().call([&] {
    // Two messages and a window-system redraw in one pass.
    journal().key_to_msg = [](const auto&) { return Msg { Msg::Kind::Key, "k" }; };
  });
  script().event(fake::arrow("ArrowUp")).event(fake::arrow("ArrowUp", window::ElementState::Released))
      .event(window::RedrawRequested {}).pass();
  script().event(window::RedrawRequested {}).pass();  // nothing changed: retained
  run([&](fake::Runtime& rt) {
    EXPECT_EQ(rt.state()->model->count, 2);
    EXPECT_EQ(rt.state()->frames_full, 2u);     // the first frame and the one after the keys
    EXPECT_EQ(rt.state()->frames_retained, 1u);
  });
  EXPECT_EQ(journal().views, 2);
  EXPECT_EQ(log->presents, 3);
}

// Under QUORVEL_SKIP a full frame whose scene and size equal what the window shows is dropped;
// a visible change, a retained frame or a resize in between makes the next one present again.
// Without the switch every frame is presented.
TEST_F(RuntimeTest, UnderSkipAFrameThatChangesNothingVisibleIsNotPresented) {
  for (const bool skip : { true, false }) {
    SCOPED_TRACE(skip);
    auto presenters = std::make_shared<fake::PresenterLog>();
    window::EventLoop loop(std::make_unique<window::ScriptedBackend>());
    window::UserQueue<quorvel_ui::UserEvent<Msg>> queue(loop.backend().waker());
    fake::Runtime rt(queue, fake::factory(presenters));
    rt.resumed(loop);
    rt.state()->skip = skip;
    const window::WindowId id = rt.state()->window.id();
    auto frame_after = [&](std::optional<Msg> msg) {
      if (msg) rt.dispatch_model(*msg, loop);
      rt.window_event(loop, id, window::RedrawRequested {});
      return presenters->presents;
    };
    const Msg tick { Msg::Kind::Tick, "t" };
    const int first = frame_after(std::nullopt);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(frame_after(tick), skip ? 1 : 2);              // the ticks show nothing new
    EXPECT_EQ(frame_after(tick), skip ? 1 : 3);
    EXPECT_EQ(frame_after(Msg { Msg::Kind::Key, "k" }), skip ? 2 : 4);  // a new background
    EXPECT_EQ(frame_after(std::nullopt), skip ? 3 : 5);      // retained: presented, and forgotten
    EXPECT_EQ(frame_after(tick), skip ? 4 : 6);
    rt.window_event(loop, id, window::Resized { 640, 480 });
    EXPECT_EQ(frame_after(tick), skip ? 5 : 7);
    EXPECT_EQ(rt.state()->frames_skipped, skip ? 2u : 0u);
    EXPECT_EQ(presenters->drops, skip ? 2 : 0);
    EXPECT_EQ(rt.state()->frames_full + rt.state()->frames_retained, 7u);
  }
}

TEST_F(RuntimeTest, AResizeMakesTheNextFrameFull) {
  script().pass();
  script().event(window::Resized { 640, 480 }).pass();
  run([&](fake::Runtime& rt) {
    EXPECT_EQ(rt.state()->frames_full, 2u);
    EXPECT_EQ(rt.state()->core.frame.summary()->width, 640u);
  });
  ASSERT_EQ(log->resizes.size(), 1u);
  EXPECT_EQ(log->resizes[0], (std::pair<std::uint32_t, std::uint32_t> { 640, 480 }));
}

// Floating menus are placed inside the window, so the overlay is built for the size the frame
// is laid out at, not the window's first size.
TEST_F(RuntimeTest, TheOverlayIsBuiltForTheWindowsCurrentSize) {
  script().pass();
  script().event(window::Resized { 1600, 1000 }).pass();
  script().event(window::Resized { 900, 480 }).pass();
  run();
  using Size = std::pair<float, float>;
  std::vector<Size> sizes = journal().overlay_sizes;
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  EXPECT_EQ(sizes, (std::vector<Size> { { 1080, 760 }, { 1600, 1000 }, { 900, 480 } }));
}

TEST_F(RuntimeTest, PeriodicTicksReachUpdateAndQuitEndsTheRun) {
  script().set_idle_limit(20s);
  journal().on_init = [](quorvel_ui::Handle<Msg>& h) { h.spawn_periodic(2ms, [] { return Msg { Msg::Kind::Tick, "t" }; }); };
  journal().on_update = [](const Msg& m, quorvel_ui::Handle<Msg>& h) {
    static int ticks = 0;
    if (m.kind == Msg::Kind::Tick && ++ticks == 5) h.quit();
  };
  // Every tick was its own message, never merged with another.
  run([&](fake::Runtime& rt) { EXPECT_EQ(rt.state()->model->ticks, journal().updates); });
  EXPECT_GE(journal().updates, 5);
}

TEST_F(RuntimeTest, SuspendKeepsTheModelAndResumeDoesNotRunInitAgain) {
  journal().key_to_msg = [](const auto&) { return Msg { Msg::Kind::Key, "k" }; };
  script().event(fake::arrow("ArrowDown")).pass();
  script().then(window::Suspended {}).pass();
  script().event(fake::arrow("ArrowDown")).pass();  // no window: dropped
  script().then(window::Resumed {}).pass();
  script().event(fake::arrow("ArrowDown"), 1).pass();  // the new window
  run([&](fake::Runtime& rt) {
    ASSERT_TRUE(rt.state().has_value());
    EXPECT_EQ(rt.state()->model->count, 2);
    EXPECT_EQ(script().windows().size(), 2u);
    EXPECT_TRUE(script().windows()[0].destroyed);
  });
  EXPECT_EQ(journal().inits, 1);
}

TEST_F(RuntimeTest, KeyRepeatAfter600msThenEvery40msEachAfterOnePollingPass) {
  journal().key_to_msg = [](const quorvel_entrada::KeyEvent& k) -> std::optional<Msg> {
    if (k.state != quorvel_entrada::KeyState::Pressed) return std::nullopt;
    return Msg { Msg::Kind::Key, k.repeat ? "repeat" : "press" };
  };
  std::vector<std::chrono::nanoseconds> repeats;
  window::Instant pressed_at {};
  script().pass();
  script().call([&] { pressed_at = script().now(); });
  script().event(fake::arrow("ArrowLeft")).advance(730ms);
  script().event(fake::arrow("ArrowLeft", window::ElementState::Released)).advance(500ms);
  journal().on_update = [&](const Msg& m, auto&) {
    if (m.detail == "repeat") repeats.push_back(script().now() - pressed_at);
  };
  run();
  // 600, 640, 680, 720 ms after the press, then nothing once released.
  ASSERT_EQ(repeats.size(), 4u);
  for (std::size_t i = 0; i < repeats.size(); ++i) EXPECT_EQ(repeats[i], 600ms + 40ms * static_cast<int>(i)) << i;
  EXPECT_EQ(journal().keys.size(), 6u);  // press, four repeats, release
}

TEST_F(RuntimeTest, AWindowSystemRepeatSwitchesTheOwnRepeatOffForGood) {
  script().pass();
  script().event(fake::key(window::CharacterKey { "a" }, window::ElementState::Pressed, "a")).advance(100ms);
  script().event(fake::key(window::CharacterKey { "a" }, window::ElementState::Pressed, "a", true)).advance(2s);
  script().event(fake::key(window::CharacterKey { "b" }, window::ElementState::Pressed, "b")).advance(2s);
  run();
  ASSERT_EQ(journal().keys.size(), 3u);
  EXPECT_TRUE(journal().keys[1].repeat);
  EXPECT_FALSE(journal().keys[2].repeat);
}

TEST(Acquire, FailurePolicyOverEightAttempts) {
  quorvel_hal::SurfaceError timeout { quorvel_hal::SurfaceErrorKind::Timeout, {} };
  std::uint32_t failures = 0;
  for (std::uint32_t n = 1; n <= 7; ++n) {
    auto out = quorvel_ui::acquire_policy(timeout, failures);
    EXPECT_EQ(failures, n);
    EXPECT_TRUE(out.redraw);
    EXPECT_FALSE(out.rebuild);
    if (n <= 3) {
      EXPECT_EQ(out.line, fmt::format("quorvel-ui: acquire falló (Timeout), salteo el frame ({}/8)", n));
    } else {
      EXPECT_FALSE(out.line.has_value()) << n;
    }
  }
  auto eighth = quorvel_ui::acquire_policy(timeout, failures);
  EXPECT_EQ(eighth.line, "quorvel-ui: 8 acquire fallidos seguidos (último: Timeout) → rehago el stack GPU");
  EXPECT_TRUE(eighth.rebuild);
  EXPECT_FALSE(eighth.redraw);
  EXPECT_EQ(failures, 0u);

  auto occluded = quorvel_ui::acquire_policy({ quorvel_hal::SurfaceErrorKind::Occluded, {} }, failures);
  EXPECT_TRUE(occluded.occluded);
  EXPECT_FALSE(occluded.redraw || occluded.rebuild || occluded.line);
  auto lost = quorvel_ui::acquire_policy({ quorvel_hal::SurfaceErrorKind::DeviceLost, {} }, failures);
  EXPECT_TRUE(lost.rebuild);
  EXPECT_FALSE(lost.line.has_value());
  EXPECT_EQ(failures, 0u);
  auto other = quorvel_ui::acquire_policy({ quorvel_hal::SurfaceErrorKind::Other, "x" }, failures);
  EXPECT_EQ(other.line, "quorvel-ui: acquire falló (Other(\"x\")), salteo el frame (1/8)");
}

TEST_F(RuntimeTest, FailedAcquisitionsSkipFramesAndASuccessRestartsTheCount) {
  for (int i = 0; i < 3; ++i) log->acquire_errors.push_back({ quorvel_hal::SurfaceErrorKind::Timeout, {} });
  ::testing::internal::CaptureStderr();
  run([&](fake::Runtime& rt) { EXPECT_EQ(rt.state()->acquire_failures, 0u); });
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("salteo el frame (3/8)"), std::string::npos) << err;
  EXPECT_EQ(log->presents, 1);  // each failure asked for another redraw until one worked
}

class RuntimeStatus : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(RuntimeStatus, NoDisplayEndsWithStatus3AndTheFixedLine) {
  auto no_display = [this] {
    quorvel_ui::Platform platform {
      [] { return tl::expected<std::unique_ptr<window::Backend>, std::string>(tl::unexpect, "no display"); },
      fake::factory(log),
    };
    quorvel_ui::run_on<test_app::TestApp>(std::move(platform));
  };
  EXPECT_EXIT(no_display(), ::testing::ExitedWithCode(3),
              "quorvel-ui · no pude crear el event loop \\(no display\\): no hay compositor/display accesible. Salgo "
              "sin panichear.");
}

// The real platform without a display, and with only a driver that draws nowhere left: the
// window library must not make an invisible loop that fails later with status 101.
TEST_F(RuntimeStatus, TheRealPlatformWithoutADisplayEndsWithStatus3) {
  for (const char* driver : { static_cast<const char*>(nullptr), "dummy", "offscreen" }) {
    SCOPED_TRACE(driver == nullptr ? "no display" : driver);
    auto without_display = [driver] {
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      if (driver != nullptr) {
        ::setenv("SDL_VIDEODRIVER", driver, 1);
      } else {
        ::unsetenv("SDL_VIDEODRIVER");
      }
      quorvel_ui::run_on<test_app::TestApp>(quorvel_ui::real_platform());
    };
    EXPECT_EXIT(without_display(), ::testing::ExitedWithCode(3),
                "quorvel-ui · no pude crear el event loop \\(.*\\): no hay compositor/display accesible\\.");
  }
}

// "primer-present" marks the first image the window shows: it is written once the present
// has returned, never before (a start-up timed to it would otherwise stop short of the image).
// A process of its own, as the milestone is written once per process.
TEST_F(RuntimeStatus, TheFirstPresentMilestoneFollowsThePresent) {
  EXPECT_EXIT(
      {
        ::setenv("QUORVEL_TIMING", "", 1);
        log->on_present = [] { quorvel_hal::aviso::write_line("presentado"); };
        script().pass().event(window::CloseRequested {});
        run();
        std::exit(log->presents == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "presentado\n\\[quorvel-timing\\] primer-present epoch_ms=[0-9]+\n");
}

// A device that cannot be made is fatal, named by its stage, after the application's start-up
// that ran meanwhile.
TEST_F(RuntimeStatus, AFailedGpuStackEndsTheProcessWithStatus101AndItsStage) {
  const quorvel_ui::PresenterError no_adapter { "hal", "no GPU adapter available" };
  EXPECT_EXIT(
      {
        log->factory_error = no_adapter;
        journal().on_init = [](auto&) { quorvel_hal::aviso::write_line("init"); };
        script().pass().event(window::CloseRequested {});
        run();
      },
      ::testing::ExitedWithCode(101), "init\n(.|\n)*hal: no GPU adapter available");
}

TEST_F(RuntimeStatus, ALoopThatEndsInErrorEndsWithStatus3AndTheFixedLine) {
  EXPECT_EXIT(
      {
        script().pass().fail("se perdió la conexión");
        run();
      },
      ::testing::ExitedWithCode(3), "quorvel-ui · el event loop terminó con error: se perdió la conexión");
}

struct ClosingApp : test_app::TestApp {
  static int on_close(Model&) {
    quorvel_hal::aviso::write_line("closing");
    return 7;
  }
};
static_assert(quorvel_ui::App<ClosingApp>);

// A signal that asks the process to end is a close request: an application with a last word
// has it run and gives the status, and one without ends as the signal ends it by default
// (status 128 + the signal's number to a shell), so whoever sent it does not read a success.
TEST_F(RuntimeStatus, ASignalEndsTheRunThroughTheLastWordOrAsTheSignalDoes) {
  auto signalled = [this]<class A>(int signal, A) {
    auto owned = std::make_unique<window::ScriptedBackend>();
    owned->pass().call([signal] { ::raise(signal); });
    owned->set_idle_limit(20s);  // how long the close request may take to come
    std::vector<int> recorded;
    quorvel_ui::Platform platform = ending_into(recorded, std::move(owned), log);
    platform.end = &quorvel_ui::end_process;
    quorvel_ui::run_on<A>(std::move(platform));
    quorvel_hal::aviso::write_line("run returned");
    std::exit(0);
  };
  for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
    SCOPED_TRACE(::strsignal(signal));
    EXPECT_EXIT(signalled(signal, test_app::TestApp {}), ::testing::KilledBySignal(signal), "");
    EXPECT_EXIT(signalled(signal, ClosingApp {}), ::testing::ExitedWithCode(7), "closing");
  }
}

TEST_F(RuntimeStatus, AThreadThatThrowsEndsTheProcessWithStatus101) {
  EXPECT_EXIT(
      {
        script().set_idle_limit(20s);
        journal().on_init = [](quorvel_ui::Handle<Msg>& h) {
          h.spawn_periodic(1ms, []() -> Msg { throw std::runtime_error("tick failed"); });
        };
        run();
      },
      ::testing::ExitedWithCode(101), "tick failed");
}

TEST_F(RuntimeStatus, ABrokenInvariantEndsTheProcessWithStatus101) {
  EXPECT_EXIT(
      {
        script().event(fake::arrow("ArrowUp"));
        journal().key_to_msg = [](const auto&) -> std::optional<Msg> { fatal::fail("model"); };
        run();
      },
      ::testing::ExitedWithCode(101), "model");
}

}  // namespace
