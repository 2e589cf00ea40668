/*
 * Times the icon set in three ways: building the paths and stroking them into a scene, building
 * the paths alone, and looking glyphs up. Results pass through DoNotOptimize so that the compiler
 * can't drop the work.
 */
#include <benchmark/benchmark.h>

#include "quorvel_icons/paint.hpp"

namespace {

using namespace quorvel_icons;

// All 120 icons at menu size, laid out on a 12-column sheet, stroked into one scene.
void BM_PaintAllIconsIntoOneScene(benchmark::State& state) {
  vector::Scene scene;
  for (auto _ : state) {
    // Without the reset, each iteration would pile another 120 icons onto the same scene.
    scene.reset();
    for (std::size_t i = 0; i < kIconCount; ++i) {
      // Cells are 20 apart and icons 15 wide, so they don't touch: icon 13 lands at (20, 20).
      const float x = static_cast<float>(i % 12) * 20;
      const float y = static_cast<float>(i / 12) * 20;
      paint_icon(scene, { x, y, 15, 15 }, static_cast<Icon>(i), { 0.1f, 0.1f, 0.1f, 1 }, 1.6f);
    }
    benchmark::DoNotOptimize(scene.encoding().path_data.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kIconCount));
}
BENCHMARK(BM_PaintAllIconsIntoOneScene);

// Building the paths alone, without the scene.
void BM_BuildAllIconPaths(benchmark::State& state) {
  for (auto _ : state) {
    for (std::size_t i = 0; i < kIconCount; ++i) {
      vector::BezPath p = path(static_cast<Icon>(i));
      benchmark::DoNotOptimize(p.elements().data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kIconCount));
}
BENCHMARK(BM_BuildAllIconPaths);

void BM_FromGlyph(benchmark::State& state) {
  const std::string_view glyphs[] = { "\u2702\uFE0F", " + ", "\U0001F4C1", "abc", "\u2699" };
  for (auto _ : state) {
    for (const std::string_view g : glyphs) benchmark::DoNotOptimize(from_glyph(g));
  }
  // The 5 must equal the number of glyphs above.
  state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_FromGlyph);

}  // namespace
