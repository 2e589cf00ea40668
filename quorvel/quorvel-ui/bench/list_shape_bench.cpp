// Whole frames of one very wide view beside one very deep one, through the runtime's frame on
// the scripted window system and a GPU stack that keeps nothing: n siblings under one column
// against a chain of n nested columns, with an accessibility client listening and the pointer
// moving over the window, so that every stage that walks the node list (view, mounting,
// layout, painting, the pointer's hit tests, the accessibility tree) runs once per frame.
// Each iteration ends when the frame has been presented. Argument 1 (shape): 1, the shape
// changes every frame (one node more or fewer, so the layout tree is made afresh); 0, it
// stays (the frame mounts in place).
#include "fake_presenter.hpp"

#include "quorvel_ui/run.hpp"

#include <window/scripted.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using quorvel_compositor::View;
namespace qc = quorvel_compositor;

struct Tick {};

constexpr vector::Color FILL { 0.2f, 0.3f, 0.4f, 1 };

// What the next frame's view is: its shape, its size, whether its shape changes (a changing
// list alternates between n and n - 1 nodes) and whether every node is an accessible group,
// which the accessibility tree then asks for a click target below it.
struct Shape {
  bool flat { true };
  int nodes { 0 };
  bool changing { false };
  bool groups { false };
};
Shape& shape() {
  static Shape s;
  return s;
}

// Every node hovers, so the pointer's hit test looks at every one of them.
View<Tick> node() {
  View<Tick> v = View<Tick> {}.background(FILL).hover_background(FILL).on_pointer_enter(Tick {});
  return shape().groups ? std::move(v).role(qc::Role::Group) : v;
}

View<Tick> flat_list(int n) {
  std::vector<View<Tick>> rows;
  rows.reserve(static_cast<std::size_t>(n - 1));
  for (int i = 1; i < n; ++i) rows.push_back(node().height(qc::px(1)));
  rows.back() = std::move(rows.back()).on_click(Tick {});
  return node().column().children(std::move(rows));
}

View<Tick> nested_chain(int n) {
  View<Tick> v = node().height(qc::px(1)).on_click(Tick {});
  for (int i = 1; i < n; ++i) {
    std::vector<View<Tick>> one;
    one.push_back(std::move(v));
    v = node().column().children(std::move(one));
  }
  return v;
}

struct Screen {
  using Model = int;
  using Msg = Tick;
  static constexpr std::string_view title = "bench · list shapes";
  static Model init(quorvel_ui::Handle<Msg>&) { return 0; }
  static Model update(Model m, Msg, quorvel_ui::Handle<Msg>&) { return m + 1; }
  static View<Msg> view(const Model& m) {
    const Shape& s = shape();
    const int n = s.changing && m % 2 == 1 ? s.nodes - 1 : s.nodes;
    return s.flat ? flat_list(n) : nested_chain(n);
  }
  static std::optional<View<Msg>> view_overlay(const Model&, float, float) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent&) { return std::nullopt; }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent&) { return std::nullopt; }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path&) { return std::nullopt; }
};

// An assistive client that is always there: each frame's tree is built and let go.
class Listener final : public accessibility::Adapter {
 public:
  void update_if_active(const std::function<accessibility::TreeUpdate()>& build) override {
    benchmark::DoNotOptimize(build().nodes.size());
  }
  void set_window_origin(int, int) override {}
};

struct Stage {
  window::EventLoop loop { std::make_unique<window::ScriptedBackend>() };
  window::UserQueue<quorvel_ui::UserEvent<Tick>> queue { loop.backend().waker() };
  quorvel_ui::Runtime<Screen> runtime {
    queue, fake::factory(std::make_shared<fake::PresenterLog>()),
    [](std::string_view, accessibility::Callbacks) { return std::make_unique<Listener>(); }
  };
  window::WindowId id { 0 };
  double x { 1 };

  Stage() {
    runtime.resumed(loop);
    id = runtime.state()->window.id();
  }
  // A message, the pointer a little further on, and the frame they call for.
  void frame() {
    runtime.dispatch_model(Tick {}, loop);
    x = x >= 100 ? 1 : x + 1;
    runtime.window_event(loop, id, window::CursorMoved { x, 0.5 });
    runtime.window_event(loop, id, window::RedrawRequested {});
  }
};

void frames(benchmark::State& state, bool flat, bool groups = false) {
  shape() = Shape { .flat = flat, .nodes = static_cast<int>(state.range(0)), .changing = state.range(1) != 0, .groups = groups };
  Stage stage;
  stage.frame();  // the first frame, which mounts afresh in either case
  for (auto _ : state) stage.frame();
  state.counters["nodes"] = static_cast<double>(state.range(0));
  state.counters["full_frames"] = static_cast<double>(stage.runtime.state()->frames_full);
}

void BM_FrameOfSiblings(benchmark::State& state) { frames(state, true); }
void BM_FrameOfNestedChain(benchmark::State& state) { frames(state, false); }

void sizes(benchmark::internal::Benchmark* b) {
  for (const int changing : { 1, 0 }) {
    for (const int n : { 10'000, 100'000 }) b->Args({ n, changing });
  }
  b->ArgNames({ "nodes", "shape_changes" })->Unit(benchmark::kMillisecond)->Iterations(3);
}
BENCHMARK(BM_FrameOfSiblings)->Apply(sizes);
BENCHMARK(BM_FrameOfNestedChain)->Apply(sizes);

// The same two shapes with a role on every node and one clickable node, the last one.
void BM_FrameOfSiblingGroups(benchmark::State& state) { frames(state, true, true); }
void BM_FrameOfNestedGroups(benchmark::State& state) { frames(state, false, true); }
BENCHMARK(BM_FrameOfSiblingGroups)->Apply(sizes);
BENCHMARK(BM_FrameOfNestedGroups)->Apply(sizes);

}  // namespace
