// A focused field with text and a caret, mounted, laid out and painted by the compositor's range
// painter, then rasterised on the CPU.
#include "text_input/medir.hpp"
#include "text_input/view.hpp"

#include <quorvel_compositor/render/capas.hpp>
#include <quorvel_compositor/testing/test_mount.hpp>
#include <vector/rasterizer.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace quorvel_widget_text_input;
namespace qc = quorvel_compositor;
using qc::testing::TestMount;

struct Msg {
  TextInputEvent event;
};

constexpr float W = 200, H = 34;

qc::View<Msg> field(const TextInputState& s, const TextInputPalette& pal) {
  return qc::View<Msg>{}.width(qc::px(W)).children(
      {text_input_view_full<Msg>(s, "", true, pal, [](TextInputEvent e) { return Msg{e}; })});
}

vector::Color rgb(const std::uint8_t* px) {
  return vector::Color{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
}

bool near(vector::Color a, vector::Color b) {
  return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
}

vector::Pixmap render(const vector::Scene& scene) {
  vector::Rasterizer raster;
  vector::Pixmap px;
  auto done = raster.render(scene, vector::RenderParams{.base_color = {0, 0, 0, 1}, .width = 200, .height = 34}, px);
  EXPECT_TRUE(done);
  return px;
}

TEST(TextInputPixels, FocusedFieldWithTextAndCaret) {
  TextInputState s;
  s.set_text("seed 42");  // caret at the end
  TextInputPalette pal;
  pal.relief = false;  // plain fills, so colours can be compared exactly
  TestMount<Msg> m(field(s, pal), W, H);
  vector::Scene scene;
  m.paint(scene);
  vector::Pixmap px = render(scene);

  std::size_t outer = m.find_role(qc::Role::TextInput).at(0);
  qc::Rect in = *m.rect(outer + 1);
  EXPECT_EQ(s.ancho_caja.get(), in.w);  // the painter reported the inner box's width

  // The caret: a bar 1.5 px wide after the text's last glyph, 16 px high and centred. Above and
  // below the glyphs only the bar is bright.
  float caret_x = in.x + 10 + frame_prefix_width(qc::testing::shared_typesetter(), "seed 42", 7);
  auto cx = static_cast<std::uint32_t>(std::floor(caret_x));
  auto top = static_cast<std::uint32_t>(in.y + in.h / 2 - 7);
  auto bottom = static_cast<std::uint32_t>(in.y + in.h / 2 + 6);
  auto bar_at = [&](std::uint32_t y) { return px.pixel(cx, y)[0] > 160 || px.pixel(cx + 1, y)[0] > 160; };
  EXPECT_TRUE(bar_at(top)) << caret_x;
  EXPECT_TRUE(bar_at(bottom)) << caret_x;
  EXPECT_TRUE(near(rgb(px.pixel(cx, top - 4)), pal.bg_focus));  // above the bar
  EXPECT_TRUE(near(rgb(px.pixel(cx + 5, H / 2)), pal.bg_focus));
  // The 2 px border shows around the inner box; the text left of the caret has ink in it.
  EXPECT_TRUE(near(rgb(px.pixel(100, 0)), pal.border_focus));
  EXPECT_TRUE(near(rgb(px.pixel(1, H / 2)), pal.border_focus));
  int ink = 0;
  for (auto x = static_cast<std::uint32_t>(in.x + 10); x + 1 < cx; ++x) {
    for (std::uint32_t y = top; y < bottom; ++y) ink += !near(rgb(px.pixel(x, y)), pal.bg_focus);
  }
  EXPECT_GT(ink, 20);
}

TEST(TextInputPixels, AnOverlayPaintedLaterCoversTheCaret) {
  TextInputState s;
  s.set_text("seed 42");
  TextInputPalette pal;
  TestMount<Msg> m(field(s, pal), W, H);
  // The frame paints the main tree, then the overlay view (here an opaque scrim over
  // everything), then the over scene on top of both.
  vector::Scene scene;
  m.paint(scene);
  const vector::Color scrim{0.5f, 0.1f, 0.1f, 1};
  scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), scrim, std::nullopt, vector::Rect{0, 0, W, H});
  EXPECT_FALSE(qc::render::capas::has_over_painter(m.mounted().list()));
  EXPECT_FALSE(qc::render::capas::paint_over_at(scene, m.mounted().list(), m.layout(), qc::testing::shared_typesetter(),
                                                0, 0));
  vector::Pixmap px = render(scene);
  for (std::uint32_t x = 0; x < W; x += 7) EXPECT_TRUE(near(rgb(px.pixel(x, H / 2)), scrim)) << x;
}

}  // namespace
