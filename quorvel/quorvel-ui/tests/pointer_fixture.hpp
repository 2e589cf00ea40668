// The pointer tests' application and fixture: a view built by the test from the number of
// updates, every message recorded in a journal, played on the scripted window system and the
// counting GPU stack.
#pragma once

#include "boxed_style.hpp"
#include "fake_presenter.hpp"

#include "quorvel_ui/run.hpp"

#include <test_support/temp_dir.hpp>
#include <window/scripted.hpp>

#include <gtest/gtest.h>

#include <thread>

namespace pointer_fixture {

using namespace std::chrono_literals;
using quorvel_compositor::View;
using layout::Dimension;

struct PMsg {
  std::string what;
  friend bool operator==(const PMsg&, const PMsg&) = default;
};

// The view the test builds, from the model's counter.
struct Journal {
  std::vector<std::string> got;
  std::function<View<PMsg>(int)> view;
  bool slow { false };  // every update takes past the watchdog's default threshold
  // The over-layer view, none by default.
  std::function<std::optional<View<PMsg>>()> overlay;
  // Every key press that reached the application, as its text (or "?" without one).
  std::vector<std::string> keys;
  // Every input-method event that reached the application.
  std::vector<quorvel_entrada::ImeEvent> imes;
  // Where other threads post messages to the application (a timer's ticks).
  quorvel_ui::Handle<PMsg>::Sender sender;
};
inline Journal& journal() {
  static Journal j;
  return j;
}

struct PointerApp {
  struct Model {
    int updates { 0 };
  };
  using Msg = PMsg;
  static constexpr std::string_view title = "pointer";
  static Model init(quorvel_ui::Handle<Msg>& handle) {
    journal().sender = handle.sender();
    return {};
  }
  static Model update(Model m, Msg msg, quorvel_ui::Handle<Msg>&) {
    journal().got.push_back(msg.what);
    if (journal().slow) std::this_thread::sleep_for(quorvel_ui::vigia::DEFAULT_THRESHOLD_MS * 1ms + 5ms);
    ++m.updates;
    return m;
  }
  static View<Msg> view(const Model& m) { return journal().view(m.updates); }
  static std::optional<View<Msg>> view_overlay(const Model&, float, float) {
    if (journal().overlay) return journal().overlay();
    return std::nullopt;
  }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent& key) {
    if (key.state == quorvel_entrada::KeyState::Pressed) journal().keys.push_back(key.text.value_or("?"));
    return std::nullopt;
  }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent& ime) {
    journal().imes.push_back(ime);
    return std::nullopt;
  }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path& path) {
    return PMsg { "drop " + path.string() };
  }
};

using test_layout::boxed;
inline View<PMsg> root(std::vector<View<PMsg>> children) {
  quorvel_layout::LayoutStyle s;
  s.size = { Dimension::percent(100), Dimension::percent(100) };
  return View<PMsg> {}.style(s).children(std::move(children));
}

using window::ElementState;
inline const window::MouseButton LEFT { window::MouseButtonKind::Left };
inline const window::MouseButton RIGHT { window::MouseButtonKind::Right };

class Pointer : public ::testing::Test {
 protected:
  void SetUp() override {
    journal() = {};
    ::setenv("XDG_CONFIG_HOME", settings_.path.c_str(), 1);
    script().pass();  // the first frame
  }
  window::ScriptedBackend& script() { return *backend_; }
  fake::PresenterLog& presenter_log() { return *log_; }
  void move(double x, double y) { script().event(window::CursorMoved { x, y }); }
  void press(window::MouseButton b = LEFT) { script().event(window::MouseInput { b, ElementState::Pressed }); }
  void release(window::MouseButton b = LEFT) { script().event(window::MouseInput { b, ElementState::Released }); }
  // A message posted from another thread, as a timer posts its ticks: served in this pass,
  // wherever the pointer is.
  void post(std::string what) {
    script().call([what = std::move(what)] { (void)journal().sender.send(quorvel_ui::user_event::App<PMsg> { PMsg { what } }); });
  }
  // The pointer comes to (x, y) and clicks there; after the frame it moves by two pixels, and
  // after the next frame it leaves for (500, 500).
  void click_where_resting(double x, double y) {
    move(x, y);
    script().pass();
    press();
    release();
    script().pass();
    move(x + 2, y);
    script().pass();
    move(500, 500);
  }
  // Tab, or Shift+Tab, and the frame it causes.
  void tab(bool shift = false) {
    script().event(window::ModifiersChanged { { .shift = shift } });
    script().event(window::KeyboardInput { .logical_key = window::NamedKey { "Tab" } });
    script().pass();
  }
  void run() {
    run_as<PointerApp>([this](auto& rt) {
      if (inspect) inspect(rt);
    });
  }
  // Plays the script with another application of the same journal.
  template <class App, class Inspect>
  void run_as(Inspect look) {
    quorvel_ui::Platform platform {
      [this]() -> tl::expected<std::unique_ptr<window::Backend>, std::string> {
        return std::unique_ptr<window::Backend>(std::move(owned_));
      },
      fake::factory(log_),
    };
    quorvel_ui::run_on<App>(std::move(platform), [&look](auto& rt, window::EventLoop&) { look(rt); });
  }
  std::function<void(quorvel_ui::Runtime<PointerApp>&)> inspect;
  // Once the run is over, `lit` holds the enter message of the node the last painted frame
  // lights, or none.
  void look_at_what_is_lit(std::optional<std::string>& lit) {
    inspect = [&lit](quorvel_ui::Runtime<PointerApp>& rt) {
      const auto* painted = rt.state()->core.frame.painted();
      ASSERT_NE(painted, nullptr);
      if (painted->hovered) lit = painted->mounted.nodes[*painted->hovered].rare().on_pointer_enter->what;
    };
  }

 private:
  test_support::TempDir settings_;
  std::shared_ptr<fake::PresenterLog> log_ { std::make_shared<fake::PresenterLog>() };
  std::unique_ptr<window::ScriptedBackend> owned_ { std::make_unique<window::ScriptedBackend>() };
  window::ScriptedBackend* backend_ { owned_.get() };
};

}  // namespace pointer_fixture
