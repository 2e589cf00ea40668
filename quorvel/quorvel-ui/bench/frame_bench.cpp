// Frames of a 300-node test screen in a real window on the software GPU (run under a display
// server): the full frame (view, mount, layout, paint, rasterise, upload, present), the
// retained frame, and the CPU stages on their own, with the accessibility tree that each full
// frame builds while an assistive client listens.
#include "quorvel_ui/a11y.hpp"
#include "quorvel_ui/testing/window_stage.hpp"

#include <quorvel_compositor/render/rango.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

using quorvel_compositor::View;
using layout::Dimension;

struct Tick {};

// A screen of 30 rows of nine labelled cells: 300 nodes with the root and the rows.
struct Screen {
  using Model = int;
  using Msg = Tick;
  static constexpr std::string_view title = "bench · frame";
  static Model init(quorvel_ui::Handle<Msg>&) { return 0; }
  static Model update(Model m, Msg, quorvel_ui::Handle<Msg>&) { return m + 1; }
  static View<Msg> view(const Model& m) {
    std::vector<View<Msg>> rows;
    for (int r = 0; r < 30; ++r) {
      std::vector<View<Msg>> cells;
      for (int c = 0; c < 8; ++c) {
        quorvel_layout::LayoutStyle cell;
        cell.flex_grow = 1;
        cells.push_back(View<Msg> {}
                            .style(cell)
                            .background(vector::Color { 0.1f * c, 0.2f, 0.3f + 0.01f * (m % 10), 1 })
                            .radius(4)
                            .text("celda " + std::to_string(r * 8 + c), 12, vector::Color { 1, 1, 1, 1 }));
      }
      quorvel_layout::LayoutStyle row;
      row.flex_grow = 1;
      row.gap = { Dimension::px(4), Dimension::px(0) };
      rows.push_back(View<Msg> {}.style(row).on_click(Tick {}).children(std::move(cells)));
    }
    quorvel_layout::LayoutStyle root;
    root.size = { Dimension::percent(100), Dimension::percent(100) };
    root.flex_direction = layout::FlexDirection::Column;
    root.gap = { Dimension::px(0), Dimension::px(2) };
    return View<Msg> {}.style(root).background(vector::Color { 0.05f, 0.05f, 0.08f, 1 }).children(std::move(rows));
  }
  static std::optional<View<Msg>> view_overlay(const Model&, float, float) { return std::nullopt; }
  static std::optional<Msg> on_key(const Model&, const quorvel_entrada::KeyEvent&) { return std::nullopt; }
  static std::optional<Msg> on_ime(const Model&, const quorvel_entrada::ImeEvent&) { return std::nullopt; }
  static std::optional<Msg> on_file_drop(const Model&, const std::filesystem::path&) { return std::nullopt; }
};

using Stage = quorvel_ui::testing::WindowStage<Screen>;
Stage* stage() { return quorvel_ui::testing::stage<Stage>(); }

void BM_FullFrame(benchmark::State& state) {
  Stage* s = stage();
  if (s == nullptr) return state.SkipWithError("no display");
  for (auto _ : state) {
    s->runtime.dispatch_model(Tick {}, s->loop);  // a message: the next frame is full
    s->redraw();
  }
  state.counters["full_frames"] = static_cast<double>(s->runtime.state()->frames_full);
}
BENCHMARK(BM_FullFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_RetainedFrame(benchmark::State& state) {
  Stage* s = stage();
  if (s == nullptr) return state.SkipWithError("no display");
  s->redraw();
  for (auto _ : state) s->redraw();
  state.counters["retained"] = static_cast<double>(s->runtime.state()->frames_retained);
}
BENCHMARK(BM_RetainedFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The CPU stages of the full frame, without the GPU.
void BM_ViewMountLayout(benchmark::State& state) {
  quorvel_text::Typesetter typesetter;
  quorvel_layout::LayoutTree tree;
  std::optional<quorvel_compositor::render::retenido::RetainedLayout> retained;
  std::optional<quorvel_compositor::Mounted<Tick>> previous;
  std::optional<quorvel_compositor::ComputedLayout> recycled;
  int m = 0;
  for (auto _ : state) {
    auto mount = quorvel_compositor::render::retenido::mount_incremental_reciclando(tree, Screen::view(++m),
                                                                                   std::move(retained), std::move(previous));
    retained.emplace(std::move(mount.retained));
    auto layout = quorvel_compositor::layout_mounted(tree, mount.mounted, typesetter, 1080, 760, std::move(recycled));
    recycled.emplace(std::move(*layout));
    previous.emplace(std::move(mount.mounted));
  }
}
BENCHMARK(BM_ViewMountLayout)->Unit(benchmark::kMicrosecond);

void BM_Paint(benchmark::State& state) {
  quorvel_text::Typesetter typesetter;
  quorvel_layout::LayoutTree tree;
  auto mounted = quorvel_compositor::render::montaje::mount(tree, Screen::view(1));
  auto layout = quorvel_compositor::layout_mounted(tree, mounted, typesetter, 1080, 760);
  vector::Scene scene;
  for (auto _ : state) {
    scene.reset();
    quorvel_compositor::render::rango::paint_range(scene, mounted, *layout, typesetter, std::nullopt, std::nullopt, 0,
                                                   mounted.nodes.size());
    benchmark::DoNotOptimize(scene);
  }
  state.counters["nodes"] = static_cast<double>(mounted.nodes.size());
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMicrosecond);

// The tree pushed to a listening client after each full frame: roles, names (the cells' texts),
// bounds, actions and children of the 300 nodes.
void BM_AccessibilityTree(benchmark::State& state) {
  quorvel_text::Typesetter typesetter;
  quorvel_layout::LayoutTree tree;
  auto mounted = quorvel_compositor::render::montaje::mount(tree, Screen::view(1));
  auto layout = quorvel_compositor::layout_mounted(tree, mounted, typesetter, 1080, 760);
  std::size_t nodes = 0;
  for (auto _ : state) {
    auto update = quorvel_ui::a11y::build_tree(mounted.nodes, *layout, std::nullopt, Screen::title, 1);
    nodes = update.nodes.size();
    benchmark::DoNotOptimize(update);
  }
  state.counters["tree_nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_AccessibilityTree)->Unit(benchmark::kMicrosecond);

}  // namespace
