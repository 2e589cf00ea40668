// A small application for the runtime's tests: a counter with a coloured background whose
// messages, keys and lifecycle calls are recorded in a process-wide journal the tests read.
#pragma once

#include "quorvel_ui/app.hpp"

#include <quorvel_compositor/view.hpp>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace test_app {

struct Msg {
  enum class Kind { Tick, Key, Ime, Drop, Click, Quit, Slow } kind { Kind::Tick };
  std::string detail {};
};

struct Model {
  int count { 0 };
  int ticks { 0 };
};

// What the application saw, in order; reset by each test.
struct Journal {
  std::vector<std::string> lines;
  int inits { 0 };
  int updates { 0 };
  int views { 0 };
  std::vector<quorvel_entrada::KeyEvent> keys;
  std::vector<quorvel_entrada::ImeEvent> imes;
  // Called from `init` with the handle, so a test can start timers or quit.
  std::function<void(quorvel_ui::Handle<Msg>&)> on_init;
  // Called from `update` with the message and the handle.
  std::function<void(const Msg&, quorvel_ui::Handle<Msg>&)> on_update;
  // The message `on_key` answers for a key, none by default.
  std::function<std::optional<Msg>(const quorvel_entrada::KeyEvent&)> key_to_msg;
  bool overlay { false };
  // The size every `view_overlay` call was given.
  std::vector<std::pair<float, float>> overlay_sizes;
  bool over_square { false };  // a white 50 × 50 square at (100, 100) drawn by an over painter
};
inline Journal& journal() {
  static Journal j;
  return j;
}

// The background: red grows with the count, so each counted key gives new pixels.
inline vector::Color background_for(int count) {
  return vector::Color { static_cast<float>((count * 40) % 256) / 255.0f, 0.25f, 0.5f, 1.0f };
}

struct TestApp {
  using Model = test_app::Model;
  using Msg = test_app::Msg;
  using View = quorvel_compositor::View<Msg>;
  static constexpr std::string_view title = "prueba · runtime";

  static Model init(quorvel_ui::Handle<Msg>& handle) {
    ++journal().inits;
    journal().lines.push_back("init");
    if (journal().on_init) journal().on_init(handle);
    return Model {};
  }
  static Model update(Model model, Msg msg, quorvel_ui::Handle<Msg>& handle) {
    ++journal().updates;
    journal().lines.push_back("update:" + msg.detail);
    if (msg.kind == Msg::Kind::Tick) ++model.ticks;
    if (msg.kind == Msg::Kind::Key) ++model.count;
    if (msg.kind == Msg::Kind::Quit) handle.quit();
    if (journal().on_update) journal().on_update(msg, handle);
    return model;
  }
  static View view(const Model& model) {
    ++journal().views;
    quorvel_layout::LayoutStyle root;
    root.size = { layout::Dimension::percent(100), layout::Dimension::percent(100) };
    View v = View {}.style(root).background(background_for(model.count));
    if (!journal().over_square) return v;
    quorvel_layout::LayoutStyle square;
    square.position = layout::Position::Absolute;
    square.inset = { layout::Dimension::px(100), layout::Dimension::automatic(), layout::Dimension::px(100),
                     layout::Dimension::automatic() };
    square.size = { layout::Dimension::px(50), layout::Dimension::px(50) };
    auto white = [](vector::Scene& scene, quorvel_text::Typesetter&, quorvel_compositor::PaintRect r) {
      scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), vector::Brush { vector::Color { 1, 1, 1, 1 } },
                 std::nullopt, vector::Rect { r.x, r.y, r.x + r.w, r.y + r.h });
    };
    std::vector<View> children;
    children.push_back(View {}.style(square).paint_over(white));
    return std::move(v).children(std::move(children));
  }
  static std::optional<View> view_overlay(const Model&, float width, float height) {
    journal().overlay_sizes.emplace_back(width, height);
    if (!journal().overlay) return std::nullopt;
    return View {};
  }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent& key) {
    journal().keys.push_back(key);
    if (journal().key_to_msg) return journal().key_to_msg(key);
    return std::nullopt;
  }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent& ime) {
    journal().imes.push_back(ime);
    return std::nullopt;
  }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path& path) {
    return Msg { Msg::Kind::Drop, path.string() };
  }
};

static_assert(quorvel_ui::App<TestApp>);

}  // namespace test_app
