/*
 * Checks the badge's colours, text rules and painters without mounting a view. Painters are run
 * into a scene and rasterized, then single pixels are probed for their alpha; for empty rectangles
 * the scene itself is examined instead.
 */
#include "badge/badge.hpp"

#include "vector/rasterizer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvel_widget_badge {
namespace {

// Rasterizes one painter on a transparent 64 × 64 base, so the alpha read back comes from that
// painter alone. Rectangles must fit within those bounds to be probed.
vector::Pixmap render(void (*paint)(vector::Scene&, const PaintRect&), PaintRect rect) {
  vector::Scene scene;
  paint(scene, rect);
  vector::Rasterizer r;
  vector::Pixmap out;
  EXPECT_TRUE(r.render(scene, { .base_color = { 0, 0, 0, 0 }, .width = 64, .height = 64 }, out).has_value());
  return out;
}

int alpha(const vector::Pixmap& p, std::uint32_t x, std::uint32_t y) { return p.pixel(x, y)[3]; }

TEST(Badge, ToneColoursWithOutOfRangeTonesAsTheFirst) {
  struct Case {
    std::uint8_t tone;
    vector::Color color;
  };
  // 5 is the first value past the table and 255 the largest the type holds.
  const Case cases[] = {
    { 0, vector::Color::rgba8(0x3C, 0x82, 0xDC) }, { 1, vector::Color::rgba8(0x46, 0xB4, 0x6E) },
    { 2, vector::Color::rgba8(0xDC, 0xA0, 0x28) }, { 3, vector::Color::rgba8(0xDC, 0x50, 0x50) },
    { 4, vector::Color::rgba8(0x78, 0x82, 0x96) }, { 5, vector::Color::rgba8(0x3C, 0x82, 0xDC) },
    { 255, vector::Color::rgba8(0x3C, 0x82, 0xDC) },
  };
  for (const Case& c : cases) EXPECT_EQ(tone_color(c.tone), c.color) << int(c.tone);
}

TEST(Badge, CountTextAndPillWidth) {
  struct Case {
    std::uint32_t count;
    const char* text;
    float width;
  };
  // 99 and 100 sit on either side of the switch to "99+"; the largest count shows that the width
  // stops growing.
  const Case cases[] = {
    { 0, "0", 16.5f }, { 7, "7", 16.5f }, { 42, "42", 23 }, { 99, "99", 23 },
    { 100, "99+", 29.5f }, { std::numeric_limits<std::uint32_t>::max(), "99+", 29.5f },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_text(c.count), c.text);
    EXPECT_FLOAT_EQ(count_badge_width(c.count), c.width) << c.count;
  }
}

TEST(Badge, DotHighlightSitsInTheUpperHalf) {
  // A 40 × 40 dot: the highlight is centred at (20, 13.2) with radius 7.2.
  const vector::Pixmap p = render(paint_dot_highlight, { 0, 0, 40, 40 });
  EXPECT_NEAR(alpha(p, 20, 13), 90, 2);  // white at 0.353
  // The circle ends at 13.2 + 7.2 = 20.4, so row 22 is already clear.
  EXPECT_EQ(alpha(p, 20, 22), 0);
  EXPECT_EQ(alpha(p, 20, 30), 0);
  // A tiny dot keeps a radius of at least one pixel.
  const vector::Pixmap tiny = render(paint_dot_highlight, { 10, 10, 2, 2 });
  // 0.18 × 2 would be a radius of 0.36; raised to 1 around (11, 10.66), it covers this pixel's
  // centre.
  EXPECT_GT(alpha(tiny, 10, 10), 0);
}

TEST(Badge, GlossFadesFromTheTopToTheMiddle) {
  const vector::Pixmap p = render(paint_count_gloss, { 0, 0, 40, 16 });
  // The fade spans 8 pixels, so at 0.5 the alpha is 0.137 × (1 − 0.5 / 8) × 255, about 33.
  EXPECT_NEAR(alpha(p, 20, 0), 33, 4);  // white at 0.137, half a pixel down
  EXPECT_GT(alpha(p, 20, 2), alpha(p, 20, 5));
  EXPECT_EQ(alpha(p, 20, 9), 0);
  EXPECT_EQ(alpha(p, 20, 15), 0);
}

TEST(Badge, EmptyRectanglesPaintNoHighlightOrGloss) {
  // Zero width, zero height, a negative width and NaN must each leave the scene without any
  // drawing.
  for (const PaintRect r : { PaintRect { 0, 0, 0, 16 }, PaintRect { 0, 0, 16, 0 }, PaintRect { 0, 0, -1, 16 },
                             PaintRect { 0, 0, NAN, 16 } }) {
    vector::Scene a, b;
    paint_dot_highlight(a, r);
    paint_count_gloss(b, r);
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(b.empty());
  }
}

}  // namespace
}  // namespace quorvel_widget_badge
