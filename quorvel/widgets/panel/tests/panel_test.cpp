/*
 * Checks the panel face by painting it into a scene, rasterizing it and reading single pixels
 * back. The gradient's end colours and the appear progress are plain functions and are compared
 * directly. Most paint tests use a 64 by 64 image with a transparent background, so a pixel with
 * alpha 0 is one the panel did not cover.
 */
#include "panel/panel.hpp"

#include "vector/rasterizer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace quorvel_widget_panel {
namespace {

struct Rgba {
  int r, g, b, a;
};

// Pixel bytes come in the order red, green, blue, alpha, and are widened to int.
Rgba at(const vector::Pixmap& p, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* px = p.pixel(x, y);
  return { px[0], px[1], px[2], px[3] };
}

// The image size is separate from the panel's rectangle, so a test can place a smaller panel
// inside and look at the pixels around it.
vector::Pixmap render(const PanelStyle& style, PaintRect rect, std::uint32_t w = 64, std::uint32_t h = 64) {
  vector::Scene scene;
  paint_panel(scene, rect, style);
  vector::Rasterizer r;
  vector::Pixmap out;
  EXPECT_TRUE(r.render(scene, { .base_color = { 0, 0, 0, 0 }, .width = w, .height = h }, out).has_value());
  return out;
}

TEST(PanelStyle, GradientEndsShiftTheBaseAndSaturate) {
  struct Case {
    vector::Color base;
    float shade;
    vector::Color top, bottom;
  };
  // In the third case 0.98 + 0.03 would be 1.01 and is held at 1, while the bottom end still moves
  // to 0.95; the ends saturate independently.
  const Case cases[] = {
    { { 0.5f, 0.5f, 0.5f, 0.8f }, 0, { 0.5f, 0.5f, 0.5f, 0.8f }, { 0.5f, 0.5f, 0.5f, 0.8f } },
    { { 0.5f, 0.2f, 0.8f, 1 }, 0.1f, { 0.6f, 0.3f, 0.9f, 1 }, { 0.4f, 0.1f, 0.7f, 1 } },
    { { 0.98f, 0.98f, 0.98f, 1 }, 0.03f, { 1, 1, 1, 1 }, { 0.95f, 0.95f, 0.95f, 1 } },
    { { 0.01f, 0.02f, 0.0f, 0.5f }, 0.03f, { 0.04f, 0.05f, 0.03f, 0.5f }, { 0, 0, 0, 0.5f } },
  };
  for (const Case& c : cases) {
    const PanelStyle s { .base = c.base, .shade = c.shade };
    const vector::Color top = s.bg_top(), bottom = s.bg_bot();
    for (auto [got, want] : { std::pair { top, c.top }, std::pair { bottom, c.bottom } }) {
      EXPECT_NEAR(got.r, want.r, 1e-6);
      EXPECT_NEAR(got.g, want.g, 1e-6);
      EXPECT_NEAR(got.b, want.b, 1e-6);
      // Alpha is compared exactly because it is copied through, with no arithmetic that could
      // round it.
      EXPECT_EQ(got.a, want.a);
    }
  }
}

TEST(PanelPaint, FaceIsLighterAtTheTopAndFlatWithoutShade) {
  const PanelStyle shaded { .base = { 0.5f, 0.5f, 0.5f, 1 }, .radius = 4, .shade = 0.2f };
  const vector::Pixmap p = render(shaded, { 0, 0, 64, 64 });
  // The ends are 0.7 and 0.3, so brightness must fall from row 2 through 32 to 61. Column 32 keeps
  // the samples away from the rounded corners.
  EXPECT_GT(at(p, 32, 2).r, at(p, 32, 32).r);
  EXPECT_GT(at(p, 32, 32).r, at(p, 32, 61).r);
  EXPECT_NEAR(at(p, 32, 32).r, 128, 3);  // the middle is the base

  const PanelStyle flat { .base = { 0.5f, 0.5f, 0.5f, 1 }, .radius = 4 };
  const vector::Pixmap q = render(flat, { 0, 0, 64, 64 });
  EXPECT_EQ(at(q, 32, 2).r, at(q, 32, 61).r);
}

TEST(PanelPaint, RadiusIsClampedAndTakenAsAbsolute) {
  for (const double radius : { 10.0, -10.0 }) {
    const vector::Pixmap p = render({ .base = { 1, 1, 1, 1 }, .radius = radius }, { 0, 0, 64, 64 });
    EXPECT_EQ(at(p, 0, 0).a, 0) << radius;     // the corner is cut
    EXPECT_EQ(at(p, 32, 0).a, 255) << radius;  // the edge is not
  }
  // A radius above half the shorter side rounds to a pill, not past it.
  const vector::Pixmap pill = render({ .base = { 1, 1, 1, 1 }, .radius = 100 }, { 0, 0, 64, 20 });
  // The radius of 100 is cut to 10, half of the height 20. The pixel at 1,1 then lies outside the
  // corner arc centred on 10,10.
  EXPECT_EQ(at(pill, 32, 10).a, 255);
  EXPECT_EQ(at(pill, 1, 1).a, 0);
}

TEST(PanelPaint, HairlineOnlyWhenAskedForAndRoomy) {
  const vector::Color accent { 1, 0, 0, 1 };
  const PanelStyle with_line { .base = { 0, 0, 1, 1 }, .accent = accent, .radius = 8, .accent_line = 1 };
  const vector::Pixmap p = render(with_line, { 0, 0, 64, 64 });
  // With radius 8 the line runs from x = 8 to x = 56 in the top pixel row, so column 32 is in its
  // middle.
  EXPECT_EQ(at(p, 32, 0).r, 255);
  EXPECT_EQ(at(p, 32, 0).b, 0);
  EXPECT_EQ(at(p, 32, 1).r, 0);  // one pixel high

  PanelStyle half = with_line;
  half.accent_line = 0.5f;
  // Half strength halves the accent's alpha, and red over the blue face comes out near 128.
  EXPECT_NEAR(at(render(half, { 0, 0, 64, 64 }), 32, 0).r, 128, 2);

  // 20 wide with radius 8: 20 ≤ 2 × 8 + 4, no room for the line.
  const vector::Pixmap narrow = render(with_line, { 0, 0, 20, 64 });
  EXPECT_EQ(at(narrow, 10, 0).r, 0);
  PanelStyle none = with_line;
  none.accent_line = 0;
  EXPECT_EQ(at(render(none, { 0, 0, 64, 64 }), 32, 0).r, 0);
}

// A negative radius insets the hairline like its absolute value: it stays between the corners
// and never runs outside the panel.
TEST(PanelPaint, HairlineOfANegativeRadiusStaysInsideThePanel) {
  // The panel covers 16 to 48, so the line must run from 24 to 40. Used with its sign, the radius
  // of -8 would give 8 to 56, past both ends.
  const PanelStyle style { .base = { 0, 0, 1, 1 }, .accent = { 1, 0, 0, 1 }, .radius = -8, .accent_line = 1 };
  const vector::Pixmap p = render(style, { 16, 16, 32, 32 });
  EXPECT_EQ(at(p, 32, 16).r, 255);  // the middle of the top edge
  // The scan covers the full image width, so it also catches a line drawn outside the panel.
  for (std::uint32_t x = 0; x < 64; ++x) {
    if (x < 16 + 8 || x >= 16 + 32 - 8) {
      EXPECT_EQ(at(p, x, 16).r, 0) << x;
    }
  }
  // 20 wide is too narrow for radius −8 as for 8.
  EXPECT_EQ(at(render(style, { 0, 0, 20, 64 }), 10, 0).r, 0);
}

TEST(PanelPaint, EmptyRectanglesPaintNothing) {
  const PanelStyle s { .base = { 1, 1, 1, 1 }, .accent = { 1, 0, 0, 1 }, .radius = 2, .accent_line = 1 };
  // The NaN width matters because it is neither positive nor at most zero: only a test written as
  // "not greater than zero" rejects it.
  for (const PaintRect r : { PaintRect { 0, 0, 0, 10 }, PaintRect { 0, 0, 10, 0 }, PaintRect { 0, 0, -5, 10 },
                             PaintRect { 0, 0, NAN, 10 } }) {
    vector::Scene scene;
    paint_panel(scene, r, s);
    // An empty scene is stricter than a blank image: it shows that nothing was recorded, not
    // merely that nothing was visible.
    EXPECT_TRUE(scene.empty());
  }
}

TEST(PanelPaint, AppearProgressIsClampedAndNaNShowsThePanel) {
  // NaN needs its own case because clamping alone would pass it through: every comparison with it
  // is false.
  const std::array<std::pair<float, float>, 5> cases { { { -1, 0 }, { 0, 0 }, { 0.25f, 0.25f }, { 3, 1 }, { NAN, 1 } } };
  for (auto [in, want] : cases) EXPECT_EQ(appear_progress(in), want) << in;
}

}  // namespace
}  // namespace quorvel_widget_panel
