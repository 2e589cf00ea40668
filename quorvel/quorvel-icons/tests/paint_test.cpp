/*
 * Checks how icons and the clock face are placed, stroked and drawn. The tests work at three
 * levels: the transform that fits the 24-unit grid into a rectangle, the stroke recorded in the
 * scene's encoding, and the pixels after rasterizing. Pixel tests paint into a fresh scene, render
 * it on a transparent square and read coverage from the alpha channel, so the expected figures
 * follow from the scale and the stroke width.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quorvel_icons/paint.hpp"
#include "vector/encoding.hpp"
#include "vector/rasterizer.hpp"

namespace quorvel_icons {
namespace {

using vector::Point;

constexpr vector::Color kRed { 1, 0, 0, 1 };
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The transparent base colour makes any alpha in the result come from the painted scene. An ASSERT
// cannot be used here because it returns without a value, so a failed render is reported and the
// pixmap is still returned.
vector::Pixmap render(const vector::Scene& scene, std::uint32_t side) {
  vector::Rasterizer r;
  vector::Pixmap out;
  EXPECT_TRUE(r.render(scene, { .base_color = { 0, 0, 0, 0 }, .width = side, .height = side }, out).has_value());
  return out;
}

double alpha(const vector::Pixmap& p, std::uint32_t x, std::uint32_t y) { return p.pixel(x, y)[3] / 255.0; }

TEST(IconPaint, RectanglesThatShowNothing) {
  // Covers zero, negative and non-finite input. One infinite side is enough to refuse the
  // rectangle even when the other is usable, and so is a NaN or infinite origin.
  const PaintRect cases[] = {
    { 0, 0, 0, 10 }, { 0, 0, 10, 0 }, { 5, 5, -3, 10 }, { 0, 0, 10, -1 }, { 0, 0, kNaN, kNaN },
    { 0, 0, kInf, kInf }, { 0, 0, kNaN, -2 }, { 0, 0, kInf, 24 }, { kNaN, 0, 24, 24 }, { 0, kInf, 24, 24 },
  };
  for (const PaintRect& r : cases) {
    EXPECT_FALSE(grid_transform(r).has_value()) << r.w << " x " << r.h;
    vector::Scene scene;
    paint_icon(scene, r, Icon::check, kRed, 1.6f);
    paint_clock_at(scene, r, kRed, 1.6f, 3, 0);
    // Checked after both painters, so neither may leave anything behind for such a rectangle.
    EXPECT_TRUE(scene.empty());
  }
}

TEST(IconPaint, GridFitsTheSquareCentredInTheRectangle) {
  struct Case {
    PaintRect rect;
    // Pixels per grid unit: the shorter side divided by 24. The spare length of the longer side is
    // split equally, so 24 x 48 at (10, 20) gives scale 1 and a top edge at 20 + (48 - 24) / 2 =
    // 32.
    double k;
    Point origin;  // where grid (0, 0) lands
  };
  const Case cases[] = {
    { { 0, 0, 30, 20 }, 20.0 / 24, { 5, 0 } },
    { { 10, 20, 24, 48 }, 1, { 10, 32 } },
    { { 0, 0, 15, 15 }, 0.625, { 0, 0 } },
    { { 2, 3, kNaN, 12 }, 0.5, { 2, 3 } },  // a NaN side yields to the other, uncentred
    { { 2, 3, 12, kNaN }, 0.5, { 2, 3 } },
  };
  for (const Case& c : cases) {
    const auto t = grid_transform(c.rect);
    ASSERT_TRUE(t.has_value());
    EXPECT_DOUBLE_EQ(t->m[0], c.k);
    EXPECT_DOUBLE_EQ(t->m[3], c.k);
    // Entries 1 and 2 would hold rotation or skew; an icon is just scaled and moved.
    EXPECT_EQ(t->m[1], 0);
    EXPECT_EQ(t->m[2], 0);
    EXPECT_DOUBLE_EQ(t->m[5], c.origin.y);
    EXPECT_DOUBLE_EQ(t->m[4], c.origin.x);
  }
  // 30 × 20 at the origin: the grid is the 20 × 20 square from x = 5 to x = 25.
  const auto t = *grid_transform({ 0, 0, 30, 20 });
  EXPECT_EQ(t.apply(Point { 0, 0 }), (Point { 5, 0 }));
  const Point far = t.apply(Point { 24, 24 });
  EXPECT_DOUBLE_EQ(far.x, 25);
  EXPECT_DOUBLE_EQ(far.y, 20);
}

TEST(IconPaint, OneStrokeWithTheIconStyle) {
  vector::Scene scene;
  paint_icon(scene, { 0, 0, 15, 15 }, Icon::minus, kRed, 1.6f);
  const vector::Encoding& enc = scene.encoding();
  ASSERT_EQ(enc.draw_tags.size(), 1u);
  EXPECT_EQ(vector::draw_kind(enc.draw_tags[0]), vector::DrawKind::Stroke);
  EXPECT_EQ(vector::draw_sub(enc.draw_tags[0]), static_cast<std::uint8_t>(vector::BrushKind::Solid));
  ASSERT_EQ(enc.styles.size(), 1u);
  const vector::Style& style = enc.styles[0];
  EXPECT_TRUE(vector::style_is_stroke(style));
  EXPECT_EQ(vector::style_join(style), vector::Join::Round);
  EXPECT_EQ(vector::style_start_cap(style), vector::Cap::Round);
  EXPECT_EQ(vector::style_end_cap(style), vector::Cap::Round);
  EXPECT_NEAR(vector::style_miter_limit(style), 4.0, 1e-2);
  EXPECT_NEAR(vector::style_line_width(style), 1.6, 1e-6);
  ASSERT_EQ(enc.transforms.size(), 1u);
  // 1.6 grid units at 15 / 24 pixels a unit: one pixel.
  EXPECT_NEAR(vector::style_line_width(style) * enc.transforms[0].m[0], 1.0, 1e-6);

  const vector::Stroke s = icon_stroke(1.6f);
  // 1.6f widened to double is not equal to the double 1.6, so the exact comparison needs the cast.
  EXPECT_EQ(s.width, static_cast<double>(1.6f));
  EXPECT_TRUE(s.dash_pattern.empty());
  EXPECT_EQ(s.dash_offset, 0);
}

TEST(IconPaint, MinusIsOnePixelWideInAFifteenPixelBox) {
  vector::Scene scene;
  paint_icon(scene, { 0, 0, 15, 15 }, Icon::minus, kRed, 1.6f);
  const vector::Pixmap p = render(scene, 16);
  // The stroke runs along y = 7.5 from x = 3.125 to 11.875 with round caps half a pixel long.
  for (std::uint32_t x = 4; x <= 10; ++x) {
    EXPECT_NEAR(alpha(p, x, 7), 1.0, 0.02) << x;
    EXPECT_NEAR(alpha(p, x, 6), 0.0, 0.02) << x;
    EXPECT_NEAR(alpha(p, x, 8), 0.0, 0.02) << x;
  }
  EXPECT_EQ(alpha(p, 1, 7), 0.0);
  EXPECT_EQ(alpha(p, 13, 7), 0.0);
  EXPECT_EQ(p.pixel(7, 7)[0], 255);  // red, premultiplied at full alpha
  EXPECT_EQ(p.pixel(7, 7)[1], 0);
}

TEST(IconPaint, CheckCoversItsStrokeAndNothingElse) {
  vector::Scene scene;
  // At 24 x 24 the scale is 1, so grid coordinates can be read directly as pixels.
  paint_icon(scene, { 0, 0, 24, 24 }, Icon::check, kRed, 2.0f);
  const vector::Pixmap p = render(scene, 24);
  struct Cell {
    std::uint32_t x, y;
    bool covered;
  };
  const Cell cells[] = {
    { 7, 15, true }, { 9, 17, true }, { 14, 12, true }, { 19, 6, true },   // along both strokes
    { 12, 6, false }, { 4, 20, false }, { 20, 20, false }, { 2, 2, false }, { 15, 17, false },
  };
  for (const Cell& c : cells) {
    if (c.covered) {
      EXPECT_GT(alpha(p, c.x, c.y), 0.9) << c.x << "," << c.y;
    } else {
      // Exact zero is expected because these cells lie clear of the stroke, not at its antialiased
      // edge.
      EXPECT_EQ(alpha(p, c.x, c.y), 0.0) << c.x << "," << c.y;
    }
  }
}

TEST(IconPaint, EveryIconInksOnlyItsBox) {
  // Each icon at 48 pixels in the middle of a 96-pixel canvas: some ink, none outside the box.
  constexpr std::uint32_t kSide = 96;
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const Icon icon = static_cast<Icon>(i);
    vector::Scene scene;
    paint_icon(scene, { 24, 24, 48, 48 }, icon, kRed, 1.6f);
    ASSERT_FALSE(scene.empty()) << name(icon);
    const vector::Pixmap p = render(scene, kSide);
    double inside = 0;
    double outside = 0;
    for (std::uint32_t y = 0; y < kSide; ++y) {
      for (std::uint32_t x = 0; x < kSide; ++x) {
        // Half-open, since the box covers pixels 24 to 71. The drawings stay within 1.5 to 23 grid
        // units and half the stroke adds 0.8, which keeps ink between 0.7 and 23.8.
        const bool in = x >= 24 && x < 72 && y >= 24 && y < 72;
        (in ? inside : outside) += alpha(p, x, y);
      }
    }
    // A sum of coverage, so the limit means the equivalent of 20 fully inked pixels.
    EXPECT_GT(inside, 20.0) << name(icon);
    EXPECT_EQ(outside, 0.0) << name(icon);
  }
}

TEST(ClockFace, HandsAtTheGivenTime) {
  struct Case {
    std::uint8_t h, m;
    Point hour, minute;
  };
  // The hour hand is 4.4 units long and moves with the minutes; the minute hand is 6.2. At 3:15
  // the hour angle is 3.25 x 30 = 97.5 degrees clockwise from the top, giving x = 12 + 4.4 sin
  // 97.5 = 16.3624 and y = 12 - 4.4 cos 97.5 = 12.5743.
  const Case cases[] = {
    { 0, 0, { 12, 7.6 }, { 12, 5.8 } },
    { 3, 15, { 16.3624, 12.5743 }, { 18.2, 12 } },
    { 15, 75, { 16.3624, 12.5743 }, { 18.2, 12 } },
    { 6, 30, { 10.8612, 16.2501 }, { 12, 18.2 } },
    { 12, 60, { 12, 7.6 }, { 12, 5.8 } },
    { 255, 255, {}, {} },  // filled below from 3:15 (255 mod 12, 255 mod 60)
  };
  for (const Case& c : cases) {
    const vector::BezPath clock = path_clock_at(c.h, c.m);
    const auto& els = clock.elements();
    // 29 elements for the 28-sided face, then centre, hour tip, centre, minute tip.
    ASSERT_EQ(els.size(), 29u + 4u);
    for (std::size_t i = 0; i < 29; ++i) EXPECT_NEAR(std::hypot(els[i].p[0].x - 12, els[i].p[0].y - 12), 8.5, 1e-12);
    EXPECT_EQ(els[29].verb, vector::PathVerb::MoveTo);
    EXPECT_EQ(els[29].p[0], (Point { 12, 12 }));
    EXPECT_EQ(els[31].p[0], (Point { 12, 12 }));
    if (c.h == 255) {
      EXPECT_EQ(path_clock_at(c.h, c.m), path_clock_at(3, 15));
      // The hand points in this row are empty placeholders and must not reach the comparisons
      // below.
      continue;
    }
    EXPECT_NEAR(els[30].p[0].x, c.hour.x, 1e-4);
    EXPECT_NEAR(els[30].p[0].y, c.hour.y, 1e-4);
    EXPECT_NEAR(els[32].p[0].x, c.minute.x, 1e-4);
    EXPECT_NEAR(els[32].p[0].y, c.minute.y, 1e-4);
  }
  EXPECT_EQ(path_clock_at(15, 75), path_clock_at(3, 15));
}

TEST(ClockFace, PaintsLikeAnIcon) {
  vector::Scene clock;
  paint_clock_at(clock, { 0, 0, 24, 24 }, kRed, 2.0f, 0, 0);
  ASSERT_EQ(clock.encoding().draw_tags.size(), 1u);
  const vector::Pixmap p = render(clock, 24);
  EXPECT_GT(alpha(p, 11, 7), 0.5);  // both hands straight up from the centre
  // Inside the ring and to the right of the centre, where neither hand passes at 0:00.
  EXPECT_EQ(alpha(p, 16, 12), 0.0);
}

}  // namespace
}  // namespace quorvel_icons
