// Secondary windows on the scripted window system and the counting GPU stack: opening,
// focusing and closing them, their keys and pointer input, suspension and the GPU rebuild.
#include "fake_presenter.hpp"

#include "quorvel_ui/run.hpp"

#include <test_support/temp_dir.hpp>
#include <window/scripted.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

using quorvel_compositor::View;
using layout::Dimension;

namespace {

struct SMsg {
  std::string what;
};

struct Journal {
  std::vector<std::string> got;
  std::vector<quorvel_entrada::KeyEvent> keys;
  std::vector<std::uint64_t> window_views;  // the ids asked for, one per frame
  std::vector<int> window_models;           // the model's update count of each view asked for
  std::function<View<SMsg>(std::uint64_t)> window_view;
  std::function<View<SMsg>()> main_view;
  quorvel_ui::Handle<SMsg>::Sender sender;
};
Journal& journal() {
  static Journal j;
  return j;
}

struct WindowsApp {
  struct Model {
    int updates { 0 };
  };
  using Msg = SMsg;
  static constexpr std::string_view title = "principal";
  static Model init(quorvel_ui::Handle<Msg>& handle) {
    journal().sender = handle.sender();
    return {};
  }
  static Model update(Model m, Msg msg, quorvel_ui::Handle<Msg>&) {
    journal().got.push_back(msg.what);
    ++m.updates;
    return m;
  }
  static View<Msg> view(const Model&) { return journal().main_view ? journal().main_view() : View<Msg> {}; }
  static std::optional<View<Msg>> view_overlay(const Model&, float, float) { return std::nullopt; }
  static View<Msg> view_window(const Model& m, std::uint64_t id) {
    journal().window_views.push_back(id);
    journal().window_models.push_back(m.updates);
    return journal().window_view ? journal().window_view(id) : View<Msg> {};
  }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent& key) {
    journal().keys.push_back(key);
    if (key.state != quorvel_entrada::KeyState::Pressed) return std::nullopt;
    return Msg { "key" };
  }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent&) { return Msg { "ime" }; }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path&) { return Msg { "drop-file" }; }
};

// A node at (x, y) of size w × h inside a window-filling root.
View<SMsg> placed(View<SMsg> v, float x, float y, float w, float h) {
  quorvel_layout::LayoutStyle s;
  s.position = layout::Position::Absolute;
  s.inset = { Dimension::px(x), Dimension::automatic(), Dimension::px(y), Dimension::automatic() };
  s.size = { Dimension::px(w), Dimension::px(h) };
  return std::move(v).style(s);
}
View<SMsg> filling(std::vector<View<SMsg>> children) {
  quorvel_layout::LayoutStyle s;
  s.size = { Dimension::percent(100), Dimension::percent(100) };
  return View<SMsg> {}.style(s).children(std::move(children));
}

std::string fixed(float v) { return std::to_string(static_cast<int>(std::lround(v))); }

using window::ElementState;
const window::MouseButton LEFT { window::MouseButtonKind::Left };
constexpr std::size_t SECOND = 1;  // the script's index of the first secondary window
constexpr window::WindowId SECOND_ID = 102;

class Secondary : public ::testing::Test {
 protected:
  void SetUp() override {
    journal() = {};
    ::setenv("XDG_CONFIG_HOME", settings_.path.c_str(), 1);
    script().pass();  // the main window's first frame
  }
  window::ScriptedBackend& script() { return *backend_; }
  void post(quorvel_ui::UserEvent<SMsg> event) {
    script().call([e = std::move(event)]() mutable { (void)journal().sender.send(std::move(e)); });
    script().pass();
  }
  void open(std::uint64_t id, std::string title = "segunda", std::uint32_t w = 320, std::uint32_t h = 200) {
    post(quorvel_ui::user_event::OpenWindow { id, std::move(title), w, h });
  }
  void to_second(window::WindowEvent e) { script().event(std::move(e), SECOND); }
  void run(std::function<void(quorvel_ui::Runtime<WindowsApp>&)> inspect = {}) {
    quorvel_ui::Platform platform {
      [this]() -> tl::expected<std::unique_ptr<window::Backend>, std::string> {
        return std::unique_ptr<window::Backend>(std::move(owned_));
      },
      fake::factory(log),
    };
    quorvel_ui::run_on<WindowsApp>(std::move(platform), [&](auto& rt, window::EventLoop&) {
      windows = backend_->windows();
      if (inspect) inspect(rt);
    });
  }

  std::shared_ptr<fake::PresenterLog> log { std::make_shared<fake::PresenterLog>() };
  // The window system's records at the end of the loop, before the runtime closed its windows.
  std::vector<window::ScriptedBackend::WindowRecord> windows;

 protected:
  test_support::TempDir settings_;
  std::unique_ptr<window::ScriptedBackend> owned_ { std::make_unique<window::ScriptedBackend>() };
  window::ScriptedBackend* backend_ { owned_.get() };
};

TEST_F(Secondary, OpensOnceFocusesOnARepeatAndClosesByIdOnly) {
  open(7, "segunda", 320, 200);
  open(7, "otro título", 50, 50);  // exists: only focused
  post(quorvel_ui::user_event::CloseWindow { 99 });  // no such window
  std::size_t open_after_unknown_close = 0;
  script().call([&] { open_after_unknown_close = script().windows().size(); });
  post(quorvel_ui::user_event::CloseWindow { 7 });
  run([&](auto& rt) { EXPECT_EQ(rt.secondaries().size(), 0u); });
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(open_after_unknown_close, 2u);
  EXPECT_EQ(windows[SECOND].attributes.title, "segunda");
  EXPECT_EQ(windows[SECOND].attributes.width, 320u);
  EXPECT_EQ(windows[SECOND].attributes.height, 200u);
  EXPECT_TRUE(windows[SECOND].visible);
  EXPECT_EQ(windows[SECOND].focus_requests, 1);
  EXPECT_TRUE(windows[SECOND].destroyed);
  EXPECT_FALSE(windows[0].destroyed);  // the main window stays until the runtime goes
  ASSERT_EQ(log->secondaries.size(), 1u);
  EXPECT_EQ(log->secondaries[0]->presents, 1);  // its first frame, drawn from its own view
  EXPECT_EQ(windows[SECOND].pre_present_notifications, 1);
  EXPECT_TRUE(log->secondaries[0]->destroyed);
  EXPECT_EQ(journal().window_views, (std::vector<std::uint64_t> { 7 }));
}

TEST_F(Secondary, NothingOpensWithoutTheMainWindowAndNothingIsRemembered) {
  script().then(window::Suspended {});
  open(7);
  script().then(window::Resumed {});
  script().pass();
  run([&](auto& rt) { EXPECT_EQ(rt.secondaries().size(), 0u); });
  for (const auto& w : windows) EXPECT_EQ(w.attributes.title, "principal");
  EXPECT_TRUE(log->secondaries.empty());
}

TEST_F(Secondary, AWindowOrSurfaceThatCannotBeMadeIsReportedAndLeavesNoWindow) {
  log->open_secondary_errors.push_back("sin surface");
  open(7);
  script().call([&] { script().refuse_windows("sin display"); });
  open(8);
  ::testing::internal::CaptureStderr();
  run([&](auto& rt) { EXPECT_EQ(rt.secondaries().size(), 0u); });
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("open_window: no pude crear la surface: sin surface"), std::string::npos) << err;
  EXPECT_NE(err.find("open_window: no pude crear la ventana: sin display"), std::string::npos) << err;
  ASSERT_EQ(windows.size(), 2u);  // the main window and the one closed again
  EXPECT_TRUE(windows[SECOND].destroyed);
}

TEST_F(Secondary, SuspensionDestroysThemBeforeTheMainStackAndTheLoopsEndToo) {
  open(7);
  script().then(window::Suspended {});
  script().pass();
  script().then(window::Resumed {});
  script().pass();
  open(8);  // destroyed with the runtime at the end of the loop
  run([&](auto& rt) { EXPECT_EQ(rt.secondaries().size(), 1u); });
  EXPECT_TRUE(windows[SECOND].destroyed);
  const std::vector<std::string> order = log->order;
  auto at = [&](const std::string& what) { return std::find(order.begin(), order.end(), what) - order.begin(); };
  const auto first_main_gone = at("main gone");
  ASSERT_LT(first_main_gone, static_cast<std::ptrdiff_t>(order.size()));
  EXPECT_LT(at("secondary gone 102"), first_main_gone);
  // The window of the second run is the fourth (main, secondary, main again, secondary).
  EXPECT_LT(at("secondary gone 104"), std::find(order.begin() + first_main_gone + 1, order.end(), "main gone") - order.begin());
}

TEST_F(Secondary, KeysReachOnKeyWithItsOwnModifiersAndOtherInputIsIgnored) {
  open(7);
  to_second(window::ModifiersChanged { { .shift = true, .ctrl = false, .alt = true, .logo = false } });
  to_second(window::KeyboardInput { .logical_key = window::CharacterKey { "a" }, .text = "A" });
  to_second(window::KeyboardInput { .logical_key = window::CharacterKey { "a" }, .state = ElementState::Released });
  to_second(window::Touch { 1, window::TouchPhase::Started, 10, 10 });
  to_second(window::Ime { window::ImeCommit { "x" } });
  to_second(window::DroppedFile { "/tmp/x" });
  script().pass();
  to_second(window::Resized { 400, 300 });
  script().pass();
  to_second(window::CloseRequested {});
  run([&](auto& rt) { EXPECT_EQ(rt.secondaries().size(), 0u); });
  ASSERT_EQ(journal().keys.size(), 2u);
  EXPECT_TRUE(journal().keys[0].modifiers.shift);
  EXPECT_TRUE(journal().keys[0].modifiers.alt);
  EXPECT_FALSE(journal().keys[0].modifiers.ctrl);
  EXPECT_EQ(journal().keys[0].text, std::optional<std::string>("A"));
  EXPECT_EQ(journal().keys[1].state, quorvel_entrada::KeyState::Released);
  // One message from the press; the touch, input method and file drop gave none.
  EXPECT_EQ(journal().got, (std::vector<std::string> { "key" }));
  const fake::SecondaryLog& s = *log->secondaries.at(0);
  EXPECT_EQ(s.resizes, (std::vector<std::pair<std::uint32_t, std::uint32_t>> { { 400, 300 } }));
  // First frame, the frame after the key's message, the frame after the resize.
  EXPECT_EQ(s.presents, 3);
  EXPECT_TRUE(windows[SECOND].destroyed);
}

// Destroyed by another program, a secondary window closes as its own close request closes it,
// and the main window goes on with its messages.
TEST_F(Secondary, AWindowDestroyedFromOutsideClosesAsItsCloseRequestDoes) {
  for (const window::WindowEvent& end : { window::WindowEvent { window::CloseRequested {} },
                                          window::WindowEvent { window::Destroyed {} } }) {
    SCOPED_TRACE(end.index());
    journal() = {};
    log = std::make_shared<fake::PresenterLog>();
    owned_ = std::make_unique<window::ScriptedBackend>();
    backend_ = owned_.get();
    script().pass();
    open(7);
    to_second(end);
    script().pass();
    script().event(window::KeyboardInput { .logical_key = window::CharacterKey { "a" }, .text = "a" });
    script().pass();
    bool main_window = false;
    run([&](auto& rt) {
      EXPECT_EQ(rt.secondaries().size(), 0u);
      main_window = rt.state().has_value();
    });
    EXPECT_TRUE(main_window);
    EXPECT_TRUE(windows[SECOND].destroyed);
    EXPECT_TRUE(log->secondaries.at(0)->destroyed);
    EXPECT_FALSE(windows[0].destroyed);
    EXPECT_EQ(journal().got, (std::vector<std::string> { "key" }));  // the main window's key after it
  }
}

TEST_F(Secondary, ClicksPositionedClicksAndPointerMovesOnItsOwnLastFrame) {
  journal().window_view = [](std::uint64_t) {
    return filling({
        placed(View<SMsg> {}.on_click(SMsg { "click" }), 10, 10, 100, 50),
        placed(View<SMsg> {}.on_click_at([](float x, float y, float w, float h) {
          return std::optional<SMsg>(SMsg { "at " + fixed(x) + "," + fixed(y) + " " + fixed(w) + "x" + fixed(h) });
        }),
               10, 100, 80, 40),
        placed(View<SMsg> {}.on_pointer_move([](float x, float y, float, float) {
          return std::optional<SMsg>(SMsg { "move " + fixed(x) + "," + fixed(y) });
        }),
               200, 10, 50, 50),
    });
  };
  open(7);
  to_second(window::CursorMoved { 20, 20 });
  to_second(window::MouseInput { LEFT, ElementState::Pressed });
  to_second(window::MouseInput { LEFT, ElementState::Released });
  to_second(window::CursorMoved { 15, 110 });
  to_second(window::MouseInput { LEFT, ElementState::Pressed });
  to_second(window::MouseInput { window::MouseButton { window::MouseButtonKind::Right }, ElementState::Pressed });
  to_second(window::MouseInput { LEFT, ElementState::Released });
  to_second(window::CursorMoved { 205, 20 });
  to_second(window::CursorMoved { 500, 190 });  // over nothing
  to_second(window::MouseInput { LEFT, ElementState::Pressed });
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "click", "at 5,10 80x40", "move 5,10" }));
}

// An update sent from the main window changes what a secondary window shows: its presses act
// on the new model at once, and it is drawn again without input of its own.
TEST_F(Secondary, AfterAMainWindowUpdateItActsOnAndShowsTheCurrentModel) {
  journal().main_view = [] { return filling({ placed(View<SMsg> {}.on_click(SMsg { "main" }), 0, 0, 100, 100) }); };
  journal().window_view = [](std::uint64_t) {
    const int shown = journal().window_models.back();
    return filling({ placed(View<SMsg> {}.on_click(SMsg { "pick " + std::to_string(shown) }), 10, 10, 100, 50) });
  };
  open(7);
  auto main_click = [this] {
    script().event(window::CursorMoved { 50, 50 });
    script().event(window::MouseInput { LEFT, ElementState::Pressed });
    script().event(window::MouseInput { LEFT, ElementState::Released });
  };
  main_click();
  to_second(window::CursorMoved { 20, 20 });  // in the same pass: before either window is drawn
  to_second(window::MouseInput { LEFT, ElementState::Pressed });
  to_second(window::MouseInput { LEFT, ElementState::Released });
  script().pass();
  std::vector<int> drawn;
  script().call([&] { drawn.push_back(journal().window_models.back()); });
  main_click();
  script().pass();
  script().call([&] { drawn.push_back(journal().window_models.back()); });
  run();
  EXPECT_EQ(journal().got, (std::vector<std::string> { "main", "pick 1", "main" }));
  EXPECT_EQ(drawn, (std::vector<int> { 2, 3 }));
}

TEST_F(Secondary, WheelDeltasScrollTheChainUnderThePointerWithThePolicy) {
  struct Case {
    window::MouseWheel wheel;
    quorvel_entrada::SentidoRueda touchpad;
    std::string expected;
  };
  const Case cases[] = {
    { { window::WheelUnit::Pixels, 0, 40 }, quorvel_entrada::SentidoRueda::Clasico, "scroll 0,-2" },
    { { window::WheelUnit::Pixels, 0, 40 }, quorvel_entrada::SentidoRueda::Natural, "scroll 0,2" },
    { { window::WheelUnit::Lines, 1, 3 }, quorvel_entrada::SentidoRueda::Natural, "scroll 1,-3" },  // a mouse
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    journal() = {};
    journal().window_view = [](std::uint64_t) {
      return filling({ placed(View<SMsg> {}.on_scroll([](float dx, float dy) {
                                return std::optional<SMsg>(SMsg { "scroll " + fixed(dx) + "," + fixed(dy) });
                              }),
                              0, 0, 300, 180) });
    };
    auto backend = std::make_unique<window::ScriptedBackend>();
    window::ScriptedBackend& s = *backend;
    s.pass();
    s.call([touchpad = c.touchpad] {
      quorvel_entrada::fijar_politica_rueda(quorvel_entrada::SentidoRueda::Clasico, touchpad);
      (void)journal().sender.send(quorvel_ui::user_event::OpenWindow { 7, "segunda", 320, 200 });
    });
    s.pass();
    s.event(window::CursorMoved { 50, 50 }, SECOND);
    s.event(c.wheel, SECOND);
    quorvel_ui::Platform platform {
      [&]() -> tl::expected<std::unique_ptr<window::Backend>, std::string> {
        return std::unique_ptr<window::Backend>(std::move(backend));
      },
      fake::factory(log),
    };
    quorvel_ui::run_on<WindowsApp>(std::move(platform));
    EXPECT_EQ(journal().got, (std::vector<std::string> { c.expected }));
  }
}

// Wheel steps in a secondary window wait for its next frame, summed over the chain its frame
// shows, and are delivered before that frame is built, so it shows them: forty steps ask for
// its view once, or twice when an update from the main window has left its frame stale (the
// steps then go to its view of the new model, mounted for them).
TEST_F(Secondary, FortyWheelStepsAskForItsViewAtMostTwiceAndItsNextFrameShowsThem) {
  struct Case {
    bool after_main_update;
    std::size_t most_views;
    std::vector<std::string> got;
  };
  const Case cases[] = {
    { false, 1, { "scroll -40" } },
    { true, 2, { "main", "scroll -40" } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after_main_update ? "after a main-window update" : "on the frame shown");
    journal() = {};
    journal().main_view = [] { return filling({ placed(View<SMsg> {}.on_click(SMsg { "main" }), 0, 0, 100, 100) }); };
    journal().window_view = [](std::uint64_t) {
      return filling({ placed(View<SMsg> {}.on_scroll([](float, float dy) {
                                return std::optional<SMsg>(SMsg { "scroll " + fixed(dy) });
                              }),
                              0, 0, 300, 180) });
    };
    auto backend = std::make_unique<window::ScriptedBackend>();
    window::ScriptedBackend& s = *backend;
    s.pass();
    s.call([] { (void)journal().sender.send(quorvel_ui::user_event::OpenWindow { 7, "segunda", 320, 200 }); });
    s.pass();
    s.event(window::CursorMoved { 50, 50 }, SECOND);
    s.pass();
    std::size_t before = 0;
    s.call([&] { before = journal().window_views.size(); });
    if (c.after_main_update) {
      s.event(window::CursorMoved { 50, 50 });
      s.event(window::MouseInput { LEFT, ElementState::Pressed });
      s.event(window::MouseInput { LEFT, ElementState::Released });
    }
    for (int i = 0; i < 40; ++i) s.event(window::MouseWheel { window::WheelUnit::Lines, 0, 1 }, SECOND);
    s.pass();
    std::size_t views = 0;
    int shown = -1;  // the update count of the model its last frame was built from
    s.call([&] {
      views = journal().window_views.size() - before;
      shown = journal().window_models.back();
    });
    quorvel_ui::Platform platform {
      [&]() -> tl::expected<std::unique_ptr<window::Backend>, std::string> {
        return std::unique_ptr<window::Backend>(std::move(backend));
      },
      fake::factory(log),
    };
    quorvel_ui::run_on<WindowsApp>(std::move(platform));
    EXPECT_EQ(journal().got, c.got);
    EXPECT_LE(views, c.most_views);
    EXPECT_EQ(shown, static_cast<int>(c.got.size()));
  }
}

TEST_F(Secondary, AnAnchoredDragMovesAndEndsWithItsPressOffset) {
  journal().window_view = [](std::uint64_t) {
    return filling({ placed(View<SMsg> {}.draggable_at([](quorvel_compositor::DragPhase phase, float dx, float dy,
                                                           float ax, float ay) {
                              std::string p = phase == quorvel_compositor::DragPhase::End ? "end " : "move ";
                              return std::optional<SMsg>(SMsg { p + fixed(dx) + "," + fixed(dy) + " @" + fixed(ax) + "," +
                                                                fixed(ay) });
                            }).on_click_at([](float x, float y, float, float) {
                              return std::optional<SMsg>(SMsg { "press " + fixed(x) + "," + fixed(y) });
                            }),
                            20, 20, 100, 100) });
  };
  open(7);
  to_second(window::CursorMoved { 30, 40 });
  to_second(window::MouseInput { LEFT, ElementState::Pressed });
  to_second(window::CursorMoved { 30, 40 });  // no movement: no call
  to_second(window::CursorMoved { 35, 43 });
  to_second(window::MouseInput { LEFT, ElementState::Released });
  run([](auto& rt) { EXPECT_FALSE(rt.secondaries().at(0).core.drag.has_value()); });
  EXPECT_EQ(journal().got, (std::vector<std::string> { "press 10,20", "move 5,3 @10,20", "end 0,0 @10,20" }));
}

TEST_F(Secondary, AVelocityDragEndsWithTheSpeedOfItsRecentMoves) {
  journal().window_view = [](std::uint64_t) {
    return filling({ placed(View<SMsg> {}.draggable_screen([](quorvel_compositor::DragPhase phase, float dx, float dy,
                                                               float vx, float vy) {
                              std::string p = phase == quorvel_compositor::DragPhase::End ? "end " : "move ";
                              return std::optional<SMsg>(SMsg { p + fixed(dx) + "," + fixed(dy) + " v" + fixed(vx) + "," +
                                                                fixed(vy) });
                            }),
                            0, 0, 300, 180) });
  };
  open(7);
  to_second(window::CursorMoved { 10, 10 });
  to_second(window::MouseInput { LEFT, ElementState::Pressed });
  script().advance(std::chrono::milliseconds(10));
  to_second(window::CursorMoved { 20, 10 });
  script().advance(std::chrono::milliseconds(10));
  to_second(window::CursorMoved { 30, 10 });
  script().advance(std::chrono::milliseconds(10));
  to_second(window::MouseInput { LEFT, ElementState::Released });
  run();
  // 20 pixels from the first sample at 10 ms to the release at 30 ms: 1000 pixels per second.
  EXPECT_EQ(journal().got, (std::vector<std::string> { "move 10,0 v0,0", "move 10,0 v0,0", "end 0,0 v1000,0" }));
}

TEST_F(Secondary, ADragWithAPayloadDropsOnTheTargetUnderThePointerThenEnds) {
  journal().window_view = [](std::uint64_t) {
    return filling({
        placed(View<SMsg> {}
                   .draggable([](quorvel_compositor::DragPhase phase, float, float) {
                     return std::optional<SMsg>(
                         SMsg { phase == quorvel_compositor::DragPhase::End ? "end" : "move" });
                   })
                   .drag_payload(42)
                   .on_click(SMsg { "click" }),
               0, 0, 50, 50),
        placed(View<SMsg> {}.on_drop([](std::uint64_t id) {
          return std::optional<SMsg>(SMsg { "dropped " + std::to_string(id) });
        }),
               100, 0, 50, 50),
    });
  };
  open(7);
  to_second(window::CursorMoved { 10, 10 });
  to_second(window::MouseInput { LEFT, ElementState::Pressed });
  to_second(window::CursorMoved { 120, 10 });
  to_second(window::MouseInput { LEFT, ElementState::Released });
  run();
  // Moving past the click slop leaves the drag alone, as in the main window.
  EXPECT_EQ(journal().got, (std::vector<std::string> { "move", "dropped 42", "end" }));
}

// Plays a script on the main window (index 0), or on a secondary window of the main window's
// size, both showing `view`, and gives the messages. `script` is handed a step that sends an
// event to that window in a pass of its own, and the backend; `inspect` sees the runtime at the
// end.
using WindowScript = std::function<void(const std::function<void(window::WindowEvent)>& at, window::ScriptedBackend&)>;
std::vector<std::string> play_in_window(std::size_t window_index, const std::function<View<SMsg>()>& view,
                                        const WindowScript& script,
                                        const std::function<void(quorvel_ui::Runtime<WindowsApp>&)>& inspect = {}) {
  journal() = {};
  journal().main_view = view;
  journal().window_view = [&](std::uint64_t) { return view(); };
  test_support::TempDir settings;
  ::setenv("XDG_CONFIG_HOME", settings.path.c_str(), 1);
  auto owned = std::make_unique<window::ScriptedBackend>();
  window::ScriptedBackend& backend = *owned;
  backend.pass();
  if (window_index == SECOND) {
    backend.call([] {
      (void)journal().sender.send(quorvel_ui::user_event::OpenWindow { 7, "segunda", quorvel_ui::MAIN_WINDOW_WIDTH,
                                                                       quorvel_ui::MAIN_WINDOW_HEIGHT });
    });
    backend.pass();
  }
  script([&](window::WindowEvent e) { backend.event(std::move(e), window_index).pass(); }, backend);
  quorvel_ui::Platform platform {
    [&]() -> tl::expected<std::unique_ptr<window::Backend>, std::string> {
      return std::unique_ptr<window::Backend>(std::move(owned));
    },
    fake::factory(std::make_shared<fake::PresenterLog>()),
  };
  quorvel_ui::run_on<WindowsApp>(std::move(platform), [&](auto& rt, window::EventLoop&) {
    if (inspect) inspect(rt);
  });
  return journal().got;
}

// One pointer script played on the main window and on a secondary window showing the same
// view gives the same messages: both hold a click until the release and drop it when the
// pointer moves past the click slop, drive the three drag kinds, drop a dragged item on the
// target under the pointer, and deliver hover and pointer-move messages, at a move and at a
// frame.
TEST(SecondaryAndMain, ThePointerScriptsGiveTheSameMessagesInBothWindowKinds) {
  auto view = [] {
    auto drag = [](quorvel_compositor::DragPhase phase, float, float) {
      return std::optional<SMsg>(SMsg { phase == quorvel_compositor::DragPhase::End ? "end" : "move" });
    };
    auto drag_at = [](const char* kind) {
      return [kind](quorvel_compositor::DragPhase phase, float dx, float dy, float x, float y) {
        const char* what = phase == quorvel_compositor::DragPhase::End ? " end " : " move ";
        return std::optional<SMsg>(SMsg { kind + std::string(what) + fixed(dx) + "," + fixed(dy) + " " + fixed(x) + "," +
                                          fixed(y) });
      };
    };
    auto at = [](const char* what) {
      return [what](float x, float y, float, float) {
        return std::optional<SMsg>(SMsg { what + std::string(" ") + fixed(x) + "," + fixed(y) });
      };
    };
    return filling({
        placed(View<SMsg> {}.on_click(SMsg { "click" }), 0, 0, 50, 50),
        placed(View<SMsg> {}.draggable(drag).on_click(SMsg { "tab" }), 100, 0, 50, 50),
        placed(View<SMsg> {}.on_click_at(at("at")), 0, 100, 50, 50),
        placed(View<SMsg> {}.draggable_at(drag_at("anchored")).on_click_at(at("grab")), 200, 0, 50, 50),
        placed(View<SMsg> {}.draggable_screen(drag_at("flung")), 260, 0, 50, 50),
        placed(View<SMsg> {}.draggable(drag).drag_payload(5).on_click(SMsg { "item" }), 100, 100, 40, 40),
        placed(View<SMsg> {}
                   .on_drop([](std::uint64_t key) { return std::optional<SMsg>(SMsg { "dropped " + std::to_string(key) }); })
                   .hover_background(vector::Color { 1, 0, 0, 1 })
                   .on_pointer_enter(SMsg { "enter" })
                   .on_pointer_leave(SMsg { "leave" }),
               200, 100, 50, 50),
        placed(View<SMsg> {}.on_pointer_move(at("over")), 0, 160, 50, 30),
    });
  };
  using Moves = std::vector<std::pair<double, double>>;
  using Messages = std::vector<std::string>;
  struct Case {
    const char* name;
    std::pair<double, double> press;
    Moves moves;  // between press and release
    Messages want;
  };
  const Case cases[] = {
    { "click", { 10, 10 }, {}, { "click" } },
    { "click, moved within the slop", { 10, 10 }, { { 13, 12 } }, { "click" } },
    { "click, moved away", { 10, 10 }, { { 40, 40 } }, {} },
    { "draggable tab, released in place", { 110, 10 }, {}, { "tab", "end" } },
    { "draggable tab, dragged", { 110, 10 }, { { 120, 10 }, { 140, 10 } }, { "move", "move", "end" } },
    { "positioned click", { 5, 110 }, {}, { "at 5,10" } },
    { "positioned click, moved away", { 5, 110 }, { { 30, 130 } }, {} },
    { "anchored drag with its position click",
      { 210, 5 },
      { { 215, 5 }, { 235, 25 } },
      { "grab 10,5", "anchored move 5,0 10,5", "anchored move 20,20 10,5", "anchored end 0,0 10,5" } },
    { "velocity drag", { 270, 5 }, { { 275, 5 } }, { "flung move 5,0 0,0", "flung end 0,0 0,0" } },
    // The frame after the drop enters the target under the resting pointer.
    { "dragged item dropped on a target it enters",
      { 110, 110 },
      { { 150, 110 }, { 210, 110 } },
      { "move", "move", "dropped 5", "end", "enter" } },
    { "dragged item dropped beside the target", { 110, 110 }, { { 150, 110 }, { 180, 150 } }, { "move", "move", "end" } },
    { "pointer entering and leaving", { 300, 190 }, { { 210, 110 }, { 300, 190 } }, { "enter", "leave" } },
    { "pointer moving over a node", { 300, 190 }, { { 10, 170 }, { 300, 190 } }, { "over 10,10" } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t window_index : { std::size_t { 0 }, SECOND }) {
      auto script = [&](const std::function<void(window::WindowEvent)>& at, window::ScriptedBackend&) {
        at(window::CursorMoved { c.press.first, c.press.second });
        at(window::MouseInput { LEFT, ElementState::Pressed });
        for (auto [x, y] : c.moves) at(window::CursorMoved { x, y });
        at(window::MouseInput { LEFT, ElementState::Released });
      };
      EXPECT_EQ(play_in_window(window_index, view, script), c.want) << (window_index == 0 ? "main window" : "secondary window");
    }
  }
}

// The pointer leaving a window across an edge, from a node flush with it, in both window
// kinds: the window system clamps its last motion to the edge pixel, then says the pointer
// left. The node gets its leave and nothing is lit; an update while the pointer is out (a
// timer's tick) that puts another node under its last position neither enters nor lights it;
// a motion, or the word that the pointer is back, works hover out again. Beyond the edges,
// where a held button carries the pointer, it is over nothing.
TEST(SecondaryAndMain, ThePointerLeavingAcrossAnEdgeGivesTheSameMessagesInBothWindowKinds) {
  constexpr float W = static_cast<float>(quorvel_ui::MAIN_WINDOW_WIDTH);
  constexpr float H = static_cast<float>(quorvel_ui::MAIN_WINDOW_HEIGHT);
  auto view = [] {
    const std::vector<std::string>& got = journal().got;
    const bool ticked = std::find(got.begin(), got.end(), "tick") != got.end();
    std::uint64_t key = ticked ? 10 : 0;
    auto rail = [&](const std::string& side, float x, float y, float w, float h) {
      const std::string n = side + (ticked ? " new" : " old");
      return placed(View<SMsg> {}
                        .key(++key)
                        .hover_background(vector::Color { 1, 0, 0, 1 })
                        .on_pointer_enter(SMsg { "enter " + n })
                        .on_pointer_leave(SMsg { "leave " + n }),
                    x, y, w, h);
    };
    return filling({ rail("left", 0, 100, 40, H - 200), rail("right", W - 40, 100, 40, H - 200),
                     rail("top", 100, 0, W - 200, 40), rail("bottom", 100, H - 40, W - 200, 40) });
  };
  struct Tick {};  // a message posted from another thread
  using Step = std::variant<window::WindowEvent, Tick>;
  auto moved = [](double x, double y) { return Step { window::WindowEvent { window::CursorMoved { x, y } } }; };
  const Step leaves { window::WindowEvent { window::CursorLeft {} } };
  const Step enters { window::WindowEvent { window::CursorEntered {} } };
  const Step press { window::WindowEvent { window::MouseInput { LEFT, ElementState::Pressed } } };
  const Step release { window::WindowEvent { window::MouseInput { LEFT, ElementState::Released } } };
  using Messages = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Messages want;
    std::optional<std::string> lit;  // the enter message of the node the last frame lights
  };
  const Case cases[] = {
    { "out across the left edge", { moved(20, 380), moved(0, 380), leaves }, { "enter left old", "leave left old" },
      std::nullopt },
    { "out across the right edge, then a tick", { moved(W - 20, 380), moved(W - 1, 380), leaves, Tick {} },
      { "enter right old", "leave right old", "tick" }, std::nullopt },
    { "out across the top, a tick, back by a motion", { moved(540, 20), moved(540, 0), leaves, Tick {}, moved(540, 0) },
      { "enter top old", "leave top old", "tick", "enter top new" }, "enter top new" },
    { "out across the bottom, a tick, back without a motion",
      { moved(540, H - 20), moved(540, H - 1), leaves, Tick {}, enters },
      { "enter bottom old", "leave bottom old", "tick", "enter bottom new" }, "enter bottom new" },
    // A held button carries the pointer beyond the edge, where the system goes on reporting it,
    // and lets go there: the clamped crossing the system reports then enters nothing.
    { "held out past the right edge and let go there",
      { moved(W - 20, 380), press, moved(W + 200, 380), release, moved(W - 1, 380), leaves },
      { "enter right old", "leave right old" }, std::nullopt },
    { "held out past the bottom edge and carried back", { moved(540, H - 20), press, moved(540, H + 90), moved(540, H - 10) },
      { "enter bottom old", "leave bottom old", "enter bottom old" }, "enter bottom old" },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t window_index : { std::size_t { 0 }, SECOND }) {
      SCOPED_TRACE(window_index == 0 ? "main window" : "secondary window");
      auto script = [&](const std::function<void(window::WindowEvent)>& at, window::ScriptedBackend& backend) {
        for (const Step& step : c.steps) {
          if (const auto* e = std::get_if<window::WindowEvent>(&step)) {
            at(*e);
          } else {
            backend.call([] { (void)journal().sender.send(quorvel_ui::user_event::App<SMsg> { SMsg { "tick" } }); }).pass();
          }
        }
      };
      std::optional<std::string> lit;
      auto inspect = [&](quorvel_ui::Runtime<WindowsApp>& rt) {
        ASSERT_EQ(rt.secondaries().size(), window_index == SECOND ? 1u : 0u);
        const auto* painted = window_index == SECOND ? rt.secondaries().at(0).core.frame.painted()
                                                     : rt.state()->core.frame.painted();
        ASSERT_NE(painted, nullptr);
        if (painted->hovered) lit = painted->mounted.nodes[*painted->hovered].rare().on_pointer_enter->what;
      };
      EXPECT_EQ(play_in_window(window_index, view, script, inspect), c.want);
      EXPECT_EQ(lit, c.lit);
    }
  }
}

// A main window and a secondary window of the same size run one frame sequence: the same view
// gives the same frame record, with its layout builder expanded, its memoised subtree spliced
// and the node under the pointer hovered.
TEST_F(Secondary, TheSameViewGivesTheSameFrameRecordInBothWindowKinds) {
  auto view = [] {
    auto memo_body = std::make_shared<const std::function<View<SMsg>()>>([] {
      return View<SMsg> {}.width(quorvel_compositor::px(20)).height(quorvel_compositor::px(10)).on_click(SMsg { "memo" });
    });
    auto half = [](quorvel_compositor::Constraints c) {
      return View<SMsg> {}.width(quorvel_compositor::px(c.w / 2)).height(quorvel_compositor::px(c.h)).on_click(SMsg { "half" });
    };
    return filling({
        placed(View<SMsg> {}.layout_builder(half), 0, 0, 80, 40),
        placed(View<SMsg> {}.memo({ memo_body, 5, 0 }), 0, 60, 50, 30),
        placed(View<SMsg> {}.hover_background(vector::Color { 1, 0, 0, 1 }).on_click(SMsg { "hover" }), 100, 0, 50, 50),
    });
  };
  journal().main_view = view;
  journal().window_view = [&](std::uint64_t) { return view(); };
  open(7, "segunda", quorvel_ui::MAIN_WINDOW_WIDTH, quorvel_ui::MAIN_WINDOW_HEIGHT);
  script().event(window::CursorMoved { 110, 10 }, 0).pass();
  to_second(window::CursorMoved { 110, 10 });
  script().pass();
  run([](auto& rt) {
    ASSERT_TRUE(rt.state() && rt.state()->core.frame.current());
    ASSERT_EQ(rt.secondaries().size(), 1u);
    ASSERT_TRUE(rt.secondaries().at(0).core.frame.current());
    const auto& main = *rt.state()->core.frame.current();
    const auto& second = *rt.secondaries().at(0).core.frame.current();
    ASSERT_EQ(main.mounted.nodes.size(), second.mounted.nodes.size());
    std::vector<std::string> clicks;
    for (std::size_t i = 0; i < main.mounted.nodes.size(); ++i) {
      const auto& a = main.mounted.nodes[i];
      const auto& b = second.mounted.nodes[i];
      EXPECT_EQ(main.layout.get(a.layout), second.layout.get(b.layout)) << "node " << i;
      ASSERT_EQ(a.on_click.has_value(), b.on_click.has_value()) << "node " << i;
      if (a.on_click) {
        EXPECT_EQ(a.on_click->what, b.on_click->what) << "node " << i;
        clicks.push_back(a.on_click->what);
      }
    }
    EXPECT_EQ(clicks, (std::vector<std::string> { "half", "memo", "hover" }));
    ASSERT_TRUE(main.hovered.has_value());
    EXPECT_EQ(main.hovered, second.hovered);
    EXPECT_EQ(main.mounted.nodes[*main.hovered].on_click->what, "hover");
  });
}

// Three windows, a lost device met by one of them, and one surface that cannot be made again:
// every surface is released before the old device goes and made again after it, the line counts
// all three, and the window whose surface failed skips its frames from then on.
TEST_F(Secondary, ARebuildReleasesTheirSurfacesFirstAndCountsThemAll) {
  open(7);
  open(8);
  open(9);
  log->recreate_errors[103] = "sin memoria";
  script().call([&] {
    log->order.clear();
    log->secondaries.at(1)->acquire_errors.push_back({ quorvel_hal::SurfaceErrorKind::DeviceLost, {} });
  });
  script().event(window::RedrawRequested {}, 2);  // the window of id 8
  script().pass();
  script().pass();
  script().event(window::RedrawRequested {}, 2);
  ::testing::internal::CaptureStderr();
  run([&](auto& rt) {
    EXPECT_EQ(rt.secondaries().size(), 3u);
    EXPECT_FALSE(rt.state()->gpu_rebuild_requested);
  });
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log->rebuilds, 1);
  // Then the end of the loop: the secondary windows before the main stack.
  EXPECT_EQ(log->order, (std::vector<std::string> { "release 102", "release 103", "release 104", "rebuild",
                                                    "recreate 102", "recreate 103", "recreate 104",
                                                    "secondary gone 102", "secondary gone 103", "secondary gone 104",
                                                    "main gone" }));
  EXPECT_NE(err.find("quorvel-ui: no se pudo rehacer la surface de una ventana secundaria tras DeviceLost: sin memoria"),
            std::string::npos) << err;
  EXPECT_NE(err.find("quorvel-ui: stack GPU reconstruido tras DeviceLost (device+surface+renderer+compositores+3 "
                     "secundaria/s)."),
            std::string::npos) << err;
  // 102 and 104: the first frame and one after the rebuild. 103: the first frame, the lost
  // one, its own retry before the rebuild, then nothing while it has no surface.
  EXPECT_EQ(log->secondaries[0]->presents, 2);
  EXPECT_EQ(log->secondaries[2]->presents, 2);
  EXPECT_EQ(log->secondaries[1]->presents, 2);
  EXPECT_FALSE(log->secondaries[1]->has_surface);
}

}  // namespace
