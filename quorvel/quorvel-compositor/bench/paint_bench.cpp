// Painting a 1,000-node panel into a scene, and hit testing it.
#include "quorvel_compositor/render/hit.hpp"
#include "quorvel_compositor/render/rango.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

namespace qc = quorvel_compositor;

// Times painting and hit testing over fixed view trees. Two builders each make a tree, and a
// benchmark mounts it once before its loop, so building and mounting stay out of the timing. The
// paint loops refill one scene on each pass, while the hit-test loop only queries the mounted list
// and layout.
struct Msg {
  int row { 0 };
};
using View = qc::View<Msg>;

// 333 rows of a label and a value over a filled, bordered row: 1,000 nodes.
View panel() {
  std::vector<View> rows;
  for (int i = 0; i < 333; ++i) {
    // Text repeats every 50 rows, so row 50 shows "Label 0" again and the panel holds just 100
    // distinct strings.
    rows.push_back(View {}.row().gap(8).padding_xy(8, 2).background({ 0.9f, 0.9f, 0.9f, 1 }).radius(4)
                       .hover_background({ 0.8f, 0.8f, 1, 1 }).on_click(Msg { i }).children({
      View {}.text("Label " + std::to_string(i % 50), 13, { 0, 0, 0, 1 }).grow(1),
      View {}.text(std::to_string(i % 50), 13, { 0, 0, 0, 1 }).width(qc::px(60)),
    }));
  }
  // The column itself is the last node counted: 333 * 3 + 1 = 1,000.
  return View {}.column().width(qc::pct(100)).children(std::move(rows));
}

// A game-like screen: a board of 36 cells with borders and shadows, side tabs, a footer.
View main_screen() {
  std::vector<View> cells;
  for (int i = 0; i < 36; ++i) {
    cells.push_back(View {}.width(qc::px(60)).height(qc::px(60)).background({ 0.3f, 0.5f, 0.3f, 1 }).radius(6)
                        .border(1, { 0, 0, 0, 0.4f }).shadow({ { 0, 0, 0, 0.3f }, 3, 0, 2, 0 }).on_click(Msg { i }));
  }
  std::vector<View> tabs;
  for (int i = 0; i < 6; ++i) tabs.push_back(View {}.height(qc::px(40)).background({ 0.2f, 0.2f, 0.2f, 1 }).text("tab", 12, { 1, 1, 1, 1 }));
  // Six cells fit on a line of the board: 6 * 60 + 5 * 5 = 385 of 390, and a seventh would need
  // 450. The whole tree is 47 views.
  return View {}.row().children({
    View {}.column().width(qc::px(60)).children(std::move(tabs)),
    View {}.row().flex_wrap(qc::FlexWrap::Wrap).width(qc::px(390)).gap(5).children(std::move(cells)),
    View {}.column().grow(1).alpha(0.9f).children({ View {}.text("footer text of the screen", 14, { 1, 1, 1, 1 }) }),
  });
}

void BM_PaintPanel(benchmark::State& state) {
  const qc::testing::TestMount<Msg> m(panel(), 800, 20000);
  vector::Scene scene;
  for (auto _ : state) {
    // Without the reset, each pass would add to the previous one's drawing and the scene would
    // keep growing.
    scene.reset();
    qc::render::rango::paint_range(scene, m.mounted(), m.layout(), qc::testing::shared_typesetter(), std::nullopt,
                                   std::nullopt, 0, m.size());
    benchmark::DoNotOptimize(scene);
  }
  state.counters["nodes"] = double(m.size());
}
BENCHMARK(BM_PaintPanel)->Unit(benchmark::kMicrosecond);

void BM_PaintMainScreen(benchmark::State& state) {
  const qc::testing::TestMount<Msg> m(main_screen(), 1280, 800);
  vector::Scene scene;
  for (auto _ : state) {
    scene.reset();
    qc::render::rango::paint_range(scene, m.mounted(), m.layout(), qc::testing::shared_typesetter(), std::nullopt,
                                   std::nullopt, 0, m.size());
    benchmark::DoNotOptimize(scene);
  }
  state.counters["nodes"] = double(m.size());
}
BENCHMARK(BM_PaintMainScreen)->Unit(benchmark::kMicrosecond);

void BM_HitTestPanel(benchmark::State& state) {
  const qc::testing::TestMount<Msg> m(panel(), 800, 20000);
  float y = 0;
  for (auto _ : state) {
    // Steps down the panel so that successive queries land at different heights: 37, 74, up to
    // 5032, then back to 0.
    y = y > 5000 ? 0 : y + 37;
    benchmark::DoNotOptimize(qc::render::hit::hit_test_click(m.mounted().list(), m.layout(), 100, y));
  }
}
BENCHMARK(BM_HitTestPanel)->Unit(benchmark::kMicrosecond);

}  // namespace
