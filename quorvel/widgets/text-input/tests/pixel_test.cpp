// A focused field with text and a caret, painted as the frame paints it (border, inner box,
// the inner box's painter, then the text) and rasterised on the CPU.
#include "text_input/medir.hpp"
#include "text_input/view.hpp"

#include <quorvel_text/draw.hpp>
#include <vector/rasterizer.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace text_input;
namespace qc = quorvel_compositor;

struct Msg {
  TextInputEvent event;
};

quorvel_text::Typesetter& typesetter() {
  static quorvel_text::Typesetter ts;
  return ts;
}

vector::Color rgb(const std::uint8_t* px) {
  return vector::Color{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f};
}

bool near(vector::Color a, vector::Color b) {
  return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
}

TEST(TextInputPixels, FocusedFieldWithTextAndCaret) {
  TextInputState s;
  s.set_text("seed 42");  // caret at the end
  TextInputPalette pal;
  pal.relief = false;  // plain fills, so colours can be compared exactly
  qc::View<Msg> v = text_input_view_full<Msg>(s, "", true, pal, [](TextInputEvent e) { return Msg{e}; });
  const qc::View<Msg>& inner = v.children().at(0);
  const qc::View<Msg>& text = inner.children().at(0);

  // The field at (0, 0), 200 × 34; the border is 2 px, the inner box inside it.
  const float W = 200, H = 34;
  const PaintRect in{2, 2, W - 4, H - 4};
  vector::Scene scene;
  auto fill = [&](vector::Rect r, double radius, vector::Color c) {
    scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), c, std::nullopt,
               vector::RoundedRect::create(r, radius));
  };
  fill(vector::Rect{0, 0, W, H}, v.radius(), *v.background());
  fill(vector::Rect{in.x, in.y, in.x + in.w, in.y + in.h}, inner.radius(), *inner.background());
  (*inner.paint_with())(scene, typesetter(), in);
  quorvel_text::TextBlock block{};
  block.text = text.text()->text;
  block.colour = {pal.text.r, pal.text.g, pal.text.b, 1};
  block.size = 13.0f;
  auto [tw, th] = typesetter().measure(block);
  block.x = in.x + 10;
  block.y = in.y + (in.h - th) / 2;
  quorvel_text::draw_block(scene, typesetter(), block);

  vector::Rasterizer raster;
  vector::Pixmap px;
  ASSERT_TRUE(raster.render(scene, vector::RenderParams{.base_color = {0, 0, 0, 1}, .width = 200, .height = 34}, px));

  // The caret: a bar 1.5 px wide after the text's last glyph, from y 9 to 25. Above and below
  // the glyphs (rows 10 and 23) only the bar is bright; some column under it is mostly caret.
  float caret_x = in.x + 10 + prefix_width_con_ts(typesetter(), "seed 42", 7);
  auto cx = static_cast<std::uint32_t>(std::floor(caret_x));
  auto bar_at = [&](std::uint32_t y) {
    for (std::uint32_t x = cx; x <= cx + 1; ++x) {
      if (px.pixel(x, y)[0] > 160) return true;
    }
    return false;
  };
  EXPECT_TRUE(bar_at(10)) << caret_x;
  EXPECT_TRUE(bar_at(23)) << caret_x;
  EXPECT_TRUE(near(rgb(px.pixel(cx, 5)), pal.bg_focus));   // above the bar
  EXPECT_TRUE(near(rgb(px.pixel(cx + 4, 17)), pal.bg_focus));
  // The border shows around the inner box; the text left of the caret has ink in it.
  EXPECT_TRUE(near(rgb(px.pixel(100, 0)), pal.border_focus));
  EXPECT_TRUE(near(rgb(px.pixel(1, 17)), pal.border_focus));
  int ink = 0;
  for (std::uint32_t x = 12; x < cx - 1; ++x) {
    for (std::uint32_t y = 8; y < 26; ++y) ink += !near(rgb(px.pixel(x, y)), pal.bg_focus);
  }
  EXPECT_GT(ink, 20);
}

}  // namespace
