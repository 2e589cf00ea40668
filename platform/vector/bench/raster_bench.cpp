// Rasterising a scene shaped like the game's main screen at 1080 × 760: a 6 × 6 board of
// gradient-filled cells, about 40 rounded rectangles, 6 blurred shadows and 60 short labels.

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "vector/rasterizer.hpp"

namespace {

using namespace vector;

std::shared_ptr<const std::vector<std::uint8_t>> load(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

enum Parts : unsigned { kShadows = 1, kBoard = 2, kPanels = 4, kLabels = 8, kAll = 15 };

Scene main_screen(unsigned parts = kAll) {
  static const FontData font = FontData::from_shared(load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), new_resource_id());
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color::rgba8(24, 26, 32), std::nullopt, Rect { 0, 0, 1080, 760 });
  // Shadows under the board, the side panel, the tab rail, the banner and two buttons.
  const Rect shadowed[] = { { 40, 60, 640, 660 }, { 700, 40, 1040, 720 }, { 8, 60, 32, 400 }, { 200, 8, 880, 40 },
    { 720, 620, 860, 680 }, { 880, 620, 1020, 680 } };
  for (const Rect& r : shadowed) {
    if (!(parts & kShadows)) break;
    s.draw_blurred_rounded_rect(Affine::identity(), { r.x0, r.y0 + 4, r.x1, r.y1 + 4 }, Color { 0, 0, 0, 0.45f }, 12, 10);
  }
  // The board: 36 cells in gradients.
  for (int row = 0; row < 6 && (parts & kBoard); ++row) {
    for (int col = 0; col < 6; ++col) {
      const Rect cell = Rect::from_origin_size({ 50.0 + col * 98, 70.0 + row * 98 }, { 90, 90 });
      const Color a = Color::rgba8(60 + row * 20, 80 + col * 15, 140);
      const Color b = Color::rgba8(30, 40 + row * 10, 90 + col * 20);
      s.fill(FillRule::NonZero, Affine::identity(),
          Gradient::linear({ cell.x0, cell.y0 }, { cell.x1, cell.y1 }, { { 0, a }, { 1, b } }), std::nullopt,
          RoundedRect::create(cell, 8));
    }
  }
  // Panels, buttons, badges: about 40 rounded rectangles, some with borders, inside a clip.
  if (parts & kPanels) {
  s.push_clip_layer(Affine::identity(), RoundedRect::create({ 700, 40, 1040, 720 }, 14));
  s.fill(FillRule::NonZero, Affine::identity(), Color::rgba8(40, 44, 54), std::nullopt, Rect { 700, 40, 1040, 720 });
  for (int i = 0; i < 36; ++i) {
    const Rect r = Rect::from_origin_size({ 716.0 + (i % 2) * 160, 56.0 + (i / 2) * 34 }, { 148, 28 });
    s.fill(FillRule::NonZero, Affine::identity(), Color::rgba8(58, 64, 78), std::nullopt, RoundedRect::create(r, 6));
    if (i % 3 == 0) {
      s.stroke(Stroke { .width = 1 }, Affine::identity(), Color::rgba8(110, 120, 150), std::nullopt,
          RoundedRect::create(r.inset(0.5), 5.5));
    }
  }
  s.pop_layer();
  for (int i = 0; i < 4; ++i) {
    s.fill(FillRule::NonZero, Affine::identity(), Color::rgba8(90, 120, 200), std::nullopt,
        RoundedRect::create(Rect::from_origin_size({ 10, 70.0 + i * 80 }, { 20, 60 }), 6));
  }
  }
  // 60 labels of 4 to 9 glyphs at 14 px.
  for (int i = 0; i < 60 && (parts & kLabels); ++i) {
    GlyphRun run;
    run.font = font;
    run.font_size = 14;
    run.brush = Color::rgba8(230, 232, 240);
    const double x = i < 36 ? 724.0 + (i % 2) * 160 : 60.0 + (i - 36) % 6 * 98;
    const double y = i < 36 ? 75.0 + (i / 2) * 34 : 100.0 + (i - 36) / 6 * 98 * 1.5;
    run.transform = Affine::translate(x, y);
    const int n = 4 + i % 6;
    for (int g = 0; g < n; ++g) {
      run.glyphs.push_back({ std::uint32_t(36 + (i * 7 + g * 5) % 50), float(g * 8.5), 0 });
    }
    s.draw_glyphs(run);
  }
  return s;
}

void BM_RasteriseMainScreen(benchmark::State& state) {
  const Scene scene = main_screen(static_cast<unsigned>(state.range(0)));
  Rasterizer r;
  Pixmap out;
  const RenderParams params { Color { 0, 0, 0, 1 }, 1080, 760 };
  (void)r.render(scene, params, out);  // warm the face and glyph caches
  for (auto _ : state) {
    auto ok = r.render(scene, params, out);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(out.data.data());
  }
}
// Argument: which parts are drawn (15 = the whole screen; 1 shadows, 2 board, 4 panels, 8 labels).
BENCHMARK(BM_RasteriseMainScreen)->Arg(kAll)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RasteriseMainScreen)->Arg(0)->Arg(kShadows)->Arg(kBoard)->Arg(kPanels)->Arg(kLabels)->Unit(benchmark::kMillisecond);

void BM_EncodeMainScreen(benchmark::State& state) {
  for (auto _ : state) {
    Scene s = main_screen();
    benchmark::DoNotOptimize(s.encoding().path_data.data());
  }
}
BENCHMARK(BM_EncodeMainScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
