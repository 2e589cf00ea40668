// A small application for the runtime's accessibility and statistics tests: a button that
// counts its clicks, a label that shows the count and a still board of twenty cells; and a
// fixture that plays it on the scripted window system with a recording accessibility adapter.
#pragma once

#include "boxed_style.hpp"
#include "fake_presenter.hpp"

#include "quorvel_ui/run.hpp"

#include <test_support/temp_dir.hpp>
#include <window/scripted.hpp>

#include <gtest/gtest.h>

#include <utility>

namespace semantic_app {

using accessibility::Action;
using accessibility::NodeId;
using accessibility::RecordingAdapter;
using accessibility::TreeUpdate;
using layout::Dimension;
using quorvel_compositor::View;

struct AMsg {
  std::string what;
};

struct Journal {
  std::vector<std::string> got;
  // The runtime's handle, kept by `init` so a test can post messages from the script.
  std::optional<quorvel_ui::Handle<AMsg>> handle;
  // Three rows after the second button, the first of which "quitar" removes; keyed by their
  // numbers with `keyed_rows`.
  bool rows { false };
  bool keyed_rows { false };
  // Two tabs and the panel of the one chosen, keyed by it, whose labels differ from tab to tab.
  bool tabs { false };
  // Runs once inside the next update, as what happens while it is handled.
  std::function<void()> during_update;
};
inline Journal& journal() {
  static Journal j;
  return j;
}

constexpr std::uint64_t BUTTON_FOCUS = 7;
constexpr std::uint64_t SECOND_FOCUS = 8;
constexpr std::uint64_t SCORE_KEY = 99;
constexpr int BOARD_CELLS = 20;

using test_layout::boxed;

// A button that counts its clicks, a label that shows the count (in its name and colour) and a
// board that never changes.
struct A11yApp {
  struct Model {
    int clicks { 0 };
    bool first_row_gone { false };
    int tab { 0 };
  };
  using Msg = AMsg;
  static constexpr std::string_view title = "accesible";
  static Model init(quorvel_ui::Handle<Msg>& handle) {
    journal().handle = handle;
    return {};
  }
  static Model update(Model m, Msg msg, quorvel_ui::Handle<Msg>&) {
    journal().got.push_back(msg.what);
    ++m.clicks;
    if (msg.what == "quitar") m.first_row_gone = true;
    if (msg.what.starts_with("tab ")) m.tab = msg.what.back() - '0';
    if (auto during = std::exchange(journal().during_update, {})) during();
    return m;
  }
  static View<Msg> view(const Model& m) {
    quorvel_layout::LayoutStyle s;
    s.size = { Dimension::percent(100), Dimension::percent(100) };
    std::vector<View<Msg>> children;
    children.push_back(View<Msg> {}
                           .style(boxed(10, 20, 100, 40))
                           .role(quorvel_compositor::Role::Button)
                           .aria_label("Aceptar")
                           .focus(BUTTON_FOCUS)
                           .on_click(Msg { "aceptar" }));
    children.push_back(View<Msg> {}
                           .style(boxed(10, 80, 200, 30))
                           .role(quorvel_compositor::Role::Label)
                           .aria_label("Cuenta " + std::to_string(m.clicks))
                           .geometry_key(SCORE_KEY)
                           .background({ static_cast<float>(m.clicks % 10) / 10.0f, 0.5f, 0.5f, 1 }));
    std::vector<View<Msg>> cells;
    for (int i = 0; i < BOARD_CELLS; ++i) {
      cells.push_back(View<Msg> {}.style(boxed(static_cast<float>(20 * i), 0, 18, 18)).background({ 0.2f, 0.3f, 0.4f, 1 }));
    }
    children.push_back(View<Msg> {}.style(boxed(10, 200, 400, 20)).children(std::move(cells)));
    children.push_back(View<Msg> {}
                           .style(boxed(10, 240, 100, 40))
                           .role(quorvel_compositor::Role::Button)
                           .aria_label("Otra")
                           .focus(SECOND_FOCUS)
                           .on_click(Msg { "otra" }));
    if (journal().rows) {
      std::vector<View<Msg>> rows;
      for (int row = m.first_row_gone ? 2 : 1; row <= 3; ++row) {
        rows.push_back(View<Msg> {}
                           .style(boxed(0, 40.0f * static_cast<float>(rows.size()), 200, 36))
                           .role(quorvel_compositor::Role::Button)
                           .aria_label("Fila " + std::to_string(row))
                           .on_click(Msg { "fila " + std::to_string(row) }));
        if (journal().keyed_rows) rows.back() = std::move(rows.back()).key(static_cast<std::uint64_t>(row));
      }
      children.push_back(View<Msg> {}.style(boxed(10, 300, 200, 120)).children(std::move(rows)));
      children.push_back(View<Msg> {}.style(boxed(300, 300, 100, 40)).on_click(Msg { "quitar" }));
    }
    if (journal().tabs) {
      for (int t = 0; t < 2; ++t) {
        children.push_back(View<Msg> {}
                               .style(boxed(220 + 110.0f * static_cast<float>(t), 20, 100, 40))
                               .role(quorvel_compositor::Role::Tab)
                               .aria_label(t == 0 ? "La jugada" : "Los mundos")
                               .key(500 + static_cast<std::uint64_t>(t))
                               .on_click(Msg { "tab " + std::to_string(t) }));
      }
      const std::vector<std::string> lines = m.tab == 0 ? std::vector<std::string> { "la corrida", "turnos 3" }
                                                        : std::vector<std::string> { "los mundos que intentaste",
                                                                                     "mundo 1", "mundo 2" };
      std::vector<View<Msg>> labels;
      for (const std::string& line : lines) {
        labels.push_back(View<Msg> {}
                             .style(boxed(0, 30.0f * static_cast<float>(labels.size()), 200, 24))
                             .role(quorvel_compositor::Role::Label)
                             .aria_label(line));
      }
      children.push_back(
          View<Msg> {}.style(boxed(220, 80, 220, 200)).key(600 + static_cast<std::uint64_t>(m.tab)).children(std::move(labels)));
    }
    return View<Msg> {}.style(s).children(std::move(children));
  }
  static std::optional<View<Msg>> view_overlay(const Model&, float, float) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent&) { return std::nullopt; }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent&) { return std::nullopt; }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path&) { return std::nullopt; }
};

using Runtime = quorvel_ui::Runtime<A11yApp>;

// Node identifiers of the app's tree: the root's first child is the view's root.
constexpr NodeId BUTTON = 1001;
constexpr NodeId SCORE = 1002;
constexpr NodeId SECOND = 1004 + BOARD_CELLS;  // after the board and its cells
constexpr NodeId ROW_2 = SECOND + 3;            // with `rows`, before the first row is removed

inline const accessibility::Node* find(const TreeUpdate& t, NodeId id) {
  for (const auto& [i, n] : t.nodes) {
    if (i == id) return &n;
  }
  return nullptr;
}

class A11yRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    journal() = {};
    ::setenv("XDG_CONFIG_HOME", settings_.path.c_str(), 1);
  }
  window::ScriptedBackend& script() { return *backend_; }

  // Whether an assistive client listens: from the start, not yet, or arriving while the
  // adapter is made (its request then comes before the first frame).
  enum class Client { Listening, Absent, Arriving };

  // Plays the script with a recording adapter per window; `inspect` sees the runtime after
  // the loop ended.
  void run(Client client = Client::Listening, const std::function<void(Runtime&)>& inspect = {}) {
    quorvel_ui::Platform platform {
      [this]() -> tl::expected<std::unique_ptr<window::Backend>, std::string> {
        return std::unique_ptr<window::Backend>(std::move(owned_));
      },
      fake::factory(log_),
      [this, client](std::string_view title, accessibility::Callbacks callbacks) {
        titles.emplace_back(title);
        visible_at_creation.push_back(!script().windows().empty() && script().windows().back().visible);
        auto made = std::make_unique<RecordingAdapter>(std::move(callbacks), client == Client::Listening);
        if (client == Client::Arriving) made->set_active(true);
        adapter = made.get();
        return std::unique_ptr<accessibility::Adapter>(std::move(made));
      },
    };
    quorvel_ui::run_on<A11yApp>(std::move(platform), [&](Runtime& rt, window::EventLoop&) {
      if (inspect) inspect(rt);
    });
  }
  // A fresh script and window system, for a table of cases in one test.
  void reset_script() {
    journal() = {};
    adapter = nullptr;
    titles.clear();
    visible_at_creation.clear();
    owned_ = std::make_unique<window::ScriptedBackend>();
    backend_ = owned_.get();
  }
  // Plays an assistive tool's request between two passes.
  void request(NodeId target, Action action) {
    script().call([this, target, action] { adapter->request({ .target = target, .action = action }); }).pass();
  }

  RecordingAdapter* adapter { nullptr };  // the current window's, owned by the runtime
  std::vector<std::string> titles;
  std::vector<bool> visible_at_creation;
  std::shared_ptr<fake::PresenterLog> log_ { std::make_shared<fake::PresenterLog>() };

 private:
  test_support::TempDir settings_;
  std::unique_ptr<window::ScriptedBackend> owned_ { std::make_unique<window::ScriptedBackend>() };
  window::ScriptedBackend* backend_ { owned_.get() };
};

}  // namespace semantic_app
