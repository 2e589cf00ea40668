#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

#include <cairo.h>

#include "raster/blur_rect.hpp"
#include "vector/rasterizer.hpp"

namespace vector {
namespace {

constexpr Color kWhite { 1, 1, 1, 1 };
constexpr Color kRed { 1, 0, 0, 1 };
constexpr Color kBlue { 0, 0, 1, 1 };

Pixmap render(const Scene& s, std::uint32_t w, std::uint32_t h, Color base = { 0, 0, 0, 0 }) {
  Rasterizer r;
  Pixmap out;
  const auto ok = r.render(s, { base, w, h }, out);
  EXPECT_TRUE(ok.has_value());
  return out;
}

double alpha(const Pixmap& p, int x, int y) { return p.pixel(x, y)[3] / 255.0; }
double channel(const Pixmap& p, int x, int y, int c) { return p.pixel(x, y)[c] / 255.0; }

double total_alpha(const Pixmap& p) {
  double sum = 0;
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x) sum += alpha(p, x, y);
  return sum;
}

TEST(Raster, BaseColourAndByteOrder) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0.5f, 0, 1 }, std::nullopt, Rect { 0, 0, 2, 2 });
  const Pixmap p = render(s, 4, 4, Color { 0, 0, 1, 0.5f });
  EXPECT_EQ(p.width, 4u);
  EXPECT_EQ(p.data.size(), 64u);
  const std::uint8_t* in = p.pixel(0, 0);
  EXPECT_EQ(in[0], 255);
  EXPECT_NEAR(in[1], 128, 1);
  EXPECT_EQ(in[2], 0);
  EXPECT_EQ(in[3], 255);
  const std::uint8_t* base = p.pixel(3, 3);  // premultiplied half-transparent blue
  EXPECT_EQ(base[0], 0);
  EXPECT_EQ(base[2], 128);
  EXPECT_EQ(base[3], 128);
}

TEST(Raster, InvalidSizesAreErrors) {
  Rasterizer r;
  Pixmap out;
  for (auto [w, h] : { std::pair { 0u, 10u }, { 10u, 0u }, { MAX_RENDER_SIDE + 1, 1u } }) {
    const auto res = r.render(Scene {}, { .width = w, .height = h }, out);
    ASSERT_FALSE(res.has_value());
    EXPECT_EQ(res.error(), RenderError::InvalidSize);
  }
}

// Rendering into caller memory with rows further apart than the image is wide: the image matches
// an ordinary render row for row, and the bytes between rows are left alone.
TEST(Raster, RenderIntoStridedMemoryMatchesAndKeepsThePadding) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), kRed, std::nullopt, Rect { 1, 1, 4, 3 });
  const Pixmap plain = render(s, 5, 4, kBlue);
  constexpr std::uint32_t kStride = 32;
  std::vector<std::uint8_t> memory(kStride * 4, 0xab);
  Rasterizer r;
  ASSERT_TRUE(r.render_into(s, { kBlue, 5, 4 }, memory, kStride).has_value());
  for (std::uint32_t y = 0; y < 4; ++y) {
    EXPECT_TRUE(std::equal(plain.data.begin() + y * 20, plain.data.begin() + (y + 1) * 20, memory.begin() + y * kStride))
        << "row " << y;
    EXPECT_TRUE(std::all_of(memory.begin() + y * kStride + 20, memory.begin() + (y + 1) * kStride,
        [](std::uint8_t b) { return b == 0xab; }))
        << "padding of row " << y;
  }
  // Memory one byte short of the last row, rows closer than a row's width, an unaligned stride.
  for (auto [size, stride] : { std::pair { kStride * 3 + 19, kStride }, { kStride * 4, 16u }, { kStride * 4, 22u } }) {
    const auto res = r.render_into(s, { kBlue, 5, 4 }, std::span(memory).first(size), stride);
    ASSERT_FALSE(res.has_value()) << size << " " << stride;
    EXPECT_EQ(res.error(), RenderError::InvalidSize);
  }
}

// BGRA memory holds the same pixels as an RGBA render with red and blue swapped, including a
// half-covered edge and a translucent fill, so alpha and premultiplication are untouched.
TEST(Raster, BgraOrderSwapsOnlyRedAndBlue) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), kRed, std::nullopt, Rect { 1.5, 1, 4, 3 });
  s.fill(FillRule::NonZero, Affine::identity(), Color { 0.2f, 0.6f, 0.9f, 0.5f }, std::nullopt, Rect { 0, 2, 5, 4 });
  const Pixmap plain = render(s, 5, 4, kBlue);
  std::vector<std::uint8_t> memory(5 * 4 * 4, 0);
  Rasterizer r;
  ASSERT_TRUE(r.render_into(s, { .base_color = kBlue, .width = 5, .height = 4, .order = PixelOrder::Bgra }, memory, 20)
                  .has_value());
  for (std::size_t i = 0; i < memory.size(); i += 4) {
    EXPECT_EQ(memory[i], plain.data[i + 2]) << "pixel " << i / 4;
    EXPECT_EQ(memory[i + 1], plain.data[i + 1]) << "pixel " << i / 4;
    EXPECT_EQ(memory[i + 2], plain.data[i]) << "pixel " << i / 4;
    EXPECT_EQ(memory[i + 3], plain.data[i + 3]) << "pixel " << i / 4;
  }
}

TEST(Raster, FilledCircleCoverageMatchesItsArea) {
  for (double radius : { 3.3, 10.0, 20.5 }) {
    Scene s;
    s.fill(FillRule::NonZero, Affine::identity(), kWhite, std::nullopt, Circle { { 32.2, 31.7 }, radius });
    const Pixmap p = render(s, 64, 64);
    const double area = std::numbers::pi * radius * radius;
    EXPECT_NEAR(total_alpha(p), area, area * 0.01 + 1) << radius;
    EXPECT_NEAR(alpha(p, 32, 31), 1.0, 1e-9);
    EXPECT_EQ(alpha(p, 0, 0), 0.0);
  }
}

TEST(Raster, StrokeWidthUnderAScale) {
  struct Case {
    double width;
    double scale;
  };
  for (const Case c : { Case { 2, 1 }, Case { 3, 1 }, Case { 1.5, 2 } }) {
    Scene s;
    s.stroke(Stroke { .width = c.width, .start_cap = Cap::Butt, .end_cap = Cap::Butt }, Affine::scale(c.scale), kWhite,
        std::nullopt, Line { { 2, 16 / c.scale }, { 30 / c.scale, 16 / c.scale } });
    const Pixmap p = render(s, 32, 32);
    double column = 0;
    for (int y = 0; y < 32; ++y) column += alpha(p, 16, y);
    EXPECT_NEAR(column, c.width * c.scale, 0.05) << c.width << " x" << c.scale;
  }
}

TEST(Raster, DashedStrokeCoversItsOnParts) {
  Scene s;
  Stroke dashed { .width = 2, .start_cap = Cap::Butt, .end_cap = Cap::Butt, .dash_pattern = { 4, 4 } };
  s.stroke(dashed, Affine::identity(), kWhite, std::nullopt, Line { { 0, 8 }, { 32, 8 } });
  const Pixmap p = render(s, 32, 16);
  EXPECT_NEAR(total_alpha(p), 32.0, 0.5);  // half of 32 × 2
  EXPECT_EQ(alpha(p, 2, 8), 1.0);
  EXPECT_EQ(alpha(p, 6, 8), 0.0);
}

TEST(Raster, LinearGradientMidpoint) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Gradient::linear({ 0, 0 }, { 100, 0 }, { { 0, kRed }, { 1, kBlue } }),
      std::nullopt, Rect { 0, 0, 100, 4 });
  const Pixmap p = render(s, 100, 4);
  // Pixel 49's centre is at 49.5, the middle of the ramp.
  EXPECT_NEAR(channel(p, 49, 1, 0), 0.5, 0.02);
  EXPECT_NEAR(channel(p, 49, 1, 2), 0.5, 0.02);
  EXPECT_NEAR(channel(p, 0, 1, 0), 1.0, 0.02);
  EXPECT_NEAR(channel(p, 99, 1, 2), 1.0, 0.02);
  // A brush transform scales the ramp: the midpoint moves to x = 25.
  Scene t;
  t.fill(FillRule::NonZero, Affine::identity(), Gradient::linear({ 0, 0 }, { 100, 0 }, { { 0, kRed }, { 1, kBlue } }),
      Affine::scale(0.5, 1), Rect { 0, 0, 100, 4 });
  EXPECT_NEAR(channel(render(t, 100, 4), 24, 1, 0), 0.5, 0.03);
}

TEST(Raster, GradientExtendModes) {
  struct Case {
    Extend extend;
    double at_15;  // t = 1.55 at the centre of pixel 15
  };
  for (const Case c : { Case { Extend::Pad, 1.0 }, Case { Extend::Repeat, 0.55 }, Case { Extend::Reflect, 0.45 } }) {
    for (bool sweep : { false, true }) {
      Scene s;
      const std::vector<ColorStop> stops { { 0, { 0, 0, 0, 1 } }, { 1, kWhite } };
      // The sweep's angle grows along a circle of radius 1000 round a far centre, nearly linearly in x.
      const Gradient g = sweep ? Gradient::sweep({ 0, 1000 }, 1.5 * std::numbers::pi, 1.5 * std::numbers::pi + 0.01, stops, c.extend)
                               : Gradient::linear({ 0, 0 }, { 10, 0 }, stops, c.extend);
      s.fill(FillRule::NonZero, Affine::identity(), g, std::nullopt, Rect { 0, 0, 40, 2 });
      EXPECT_NEAR(channel(render(s, 40, 2), 15, 0, 0), c.at_15, 0.02) << int(c.extend) << (sweep ? " sweep" : " linear");
    }
  }
}

TEST(Raster, RadialGradientFromCentreToRim) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Gradient::radial({ 32, 32 }, 30, { { 0, kWhite }, { 1, { 0, 0, 0, 1 } } }),
      std::nullopt, Rect { 0, 0, 64, 64 });
  const Pixmap p = render(s, 64, 64);
  EXPECT_NEAR(channel(p, 32, 32, 0), 1.0, 0.03);
  EXPECT_NEAR(channel(p, 47, 32, 0), 0.5, 0.03);  // pixel centre 15.5 from the centre
  EXPECT_NEAR(channel(p, 2, 32, 0), 0.0, 0.02);    // padded beyond the rim
}

TEST(Raster, SweepGradientFollowsTheAngle) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(),
      Gradient::sweep({ 32, 32 }, 0, 2 * std::numbers::pi, { { 0, { 0, 0, 0, 1 } }, { 1, kWhite } }), std::nullopt,
      Rect { 0, 0, 64, 64 });
  const Pixmap p = render(s, 64, 64);
  // Clockwise from +x on screen: below the centre is a quarter turn, left half, above three quarters.
  EXPECT_NEAR(channel(p, 32, 60, 0), 0.25, 0.03);
  EXPECT_NEAR(channel(p, 4, 32, 0), 0.5, 0.03);
  EXPECT_NEAR(channel(p, 32, 4, 0), 0.75, 0.03);
  EXPECT_NEAR(alpha(p, 1, 1), 1.0, 1e-9);
}

TEST(Raster, RoundedClipCutsTheCorners) {
  Scene s;
  s.push_clip_layer(Affine::identity(), RoundedRect::create({ 0, 0, 40, 40 }, 16));
  s.fill(FillRule::NonZero, Affine::identity(), kWhite, std::nullopt, Rect { -10, -10, 60, 60 });
  s.pop_layer();
  const Pixmap p = render(s, 48, 48);
  EXPECT_EQ(alpha(p, 1, 1), 0.0);    // outside the rounded corner
  EXPECT_EQ(alpha(p, 38, 38), 0.0);
  EXPECT_EQ(alpha(p, 20, 20), 1.0);
  EXPECT_EQ(alpha(p, 20, 0), 1.0);   // straight edge kept
  EXPECT_EQ(alpha(p, 44, 20), 0.0);  // beyond the clip
  const double area = 40 * 40 - (4 - std::numbers::pi) * 16 * 16;
  EXPECT_NEAR(total_alpha(p), area, area * 0.01);
}

TEST(Raster, LayerAlphaAndBlendModes) {
  struct Case {
    const char* name;
    BlendMode mode;
    float alpha;
    std::array<double, 4> expect;  // premultiplied RGBA in the middle
  };
  // Backdrop: opaque (0.2, 0.4, 0.8); layer content: opaque (1, 0.5, 0).
  const Case cases[] = {
    { "half alpha", {}, 0.5f, { 0.6, 0.45, 0.4, 1 } },
    { "multiply", { Mix::Multiply, Compose::SrcOver }, 1, { 0.2, 0.2, 0, 1 } },
    { "dest-out", { Mix::Normal, Compose::DestOut }, 1, { 0, 0, 0, 0 } },
    { "multiply with src-atop", { Mix::Multiply, Compose::SrcAtop }, 1, { 0.2, 0.2, 0, 1 } },
    { "screen with xor", { Mix::Screen, Compose::Xor }, 1, { 0, 0, 0, 0 } },
    { "difference with plus", { Mix::Difference, Compose::Plus }, 0.5f, { 0.6, 0.45, 1, 1 } },
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    s.fill(FillRule::NonZero, Affine::identity(), Color { 0.2f, 0.4f, 0.8f, 1 }, std::nullopt, Rect { 0, 0, 16, 16 });
    s.push_layer(c.mode, c.alpha, Affine::identity(), Rect { 4, 4, 12, 12 });
    s.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0.5f, 0, 1 }, std::nullopt, Rect { 0, 0, 16, 16 });
    s.pop_layer();
    const Pixmap p = render(s, 16, 16);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(channel(p, 8, 8, i), c.expect[i], 0.02) << "channel " << i;
    }
    // Outside the layer's clip the backdrop is untouched.
    EXPECT_NEAR(channel(p, 1, 1, 2), 0.8, 0.01);
  }
}

// A rasteriser reused across frames draws its layers on the memory of earlier layers: every
// frame must still match what a fresh rasteriser draws, whatever the earlier layers held.
TEST(Raster, ReusedLayerMemoryStartsTransparent) {
  const auto frame = [](int k) {
    Scene s;
    s.fill(FillRule::NonZero, Affine::identity(), Color { 0.2f, 0.4f, 0.8f, 1 }, std::nullopt, Rect { 0, 0, 32, 32 });
    // Layers of sizes that change from frame to frame, nested and in sequence, some with partly
    // transparent content, so each frame's layers land on memory the last frame drew into.
    const double side = 8 + 4 * (k % 3);
    s.push_clip_layer(Affine::identity(), RoundedRect::create(Rect { 2, 2, 2 + 2 * side, 2 + 2 * side }, 3));
    s.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0.5f, 0, k % 2 == 0 ? 1.0f : 0.4f }, std::nullopt,
        Rect { 0, 0, 6 + side, 32 });
    s.push_layer({ Mix::Multiply, Compose::SrcOver }, 0.7f, Affine::identity(), Rect { 4, 4, 4 + side, 4 + side });
    s.fill(FillRule::NonZero, Affine::identity(), Color { 0, 1, 0.5f, 0.6f }, std::nullopt, Rect { 0, 0, 32, 8 + side });
    s.pop_layer();
    s.pop_layer();
    s.push_layer({}, 0.5f, Affine::identity(), Rect { 10, 10, 10 + side, 30 });
    if (k % 2 == 1) s.fill(FillRule::NonZero, Affine::identity(), kWhite, std::nullopt, Rect { 0, 0, 32, 32 });
    s.pop_layer();
    return s;
  };
  Rasterizer reused;
  for (int k = 0; k < 6; ++k) {
    Pixmap out;
    ASSERT_TRUE(reused.render(frame(k), { { 0, 0, 0, 0 }, 32, 32 }, out).has_value());
    EXPECT_EQ(out.data, render(frame(k), 32, 32).data) << "frame " << k;
  }
}

// A clip to a rectangle on whole pixels draws in place instead of through a layer. Over
// seeded random rectangles and contents (antialiased edges included, none overlapping another
// partly covered pixel), the clipped frame must show the unclipped frame inside the rectangle
// and the backdrop outside, exactly.
TEST(Raster, WholePixelRectClipMatchesTheUnclippedFrameCut) {
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ULL;
    const auto next = [&](int n) {
      z ^= z >> 33;
      z *= 0xff51afd7ed558ccdULL;
      z ^= z >> 29;
      return int(z % std::uint64_t(n));
    };
    const Rect clip { double(next(12)), double(next(12)), double(14 + next(18)), double(14 + next(18)) };
    const Color backdrop { 0.2f, 0.4f, 0.8f, 1 };
    const auto content = [&](Scene& s, std::uint64_t k) {
      std::uint64_t w = k;
      const auto r = [&] { return double((w = w * 6364136223846793005ULL + 1442695040888963407ULL) >> 59); };
      s.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0.5f, 0, 1 }, std::nullopt, Rect { r(), r(), 32 - r(), 32 - r() });
      s.fill(FillRule::NonZero, Affine::translate(0.3, 0.6), Color { 0, 1, 0.5f, 0.7f }, std::nullopt,
          RoundedRect::create(Rect { 8, 8, 8 + r(), 8 + r() }, 3));
    };
    Scene clipped;
    clipped.fill(FillRule::NonZero, Affine::identity(), backdrop, std::nullopt, Rect { 0, 0, 32, 32 });
    // The clip's own transform moves it by whole pixels only.
    clipped.push_clip_layer(Affine::translate(1, 2), Rect { clip.x0 - 1, clip.y0 - 2, clip.x1 - 1, clip.y1 - 2 });
    content(clipped, seed);
    clipped.pop_layer();
    Scene plain;
    plain.fill(FillRule::NonZero, Affine::identity(), backdrop, std::nullopt, Rect { 0, 0, 32, 32 });
    content(plain, seed);
    Scene bare;
    bare.fill(FillRule::NonZero, Affine::identity(), backdrop, std::nullopt, Rect { 0, 0, 32, 32 });
    const Pixmap a = render(clipped, 32, 32), b = render(plain, 32, 32), c = render(bare, 32, 32);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const bool inside = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
        const std::uint8_t* want = inside ? b.pixel(x, y) : c.pixel(x, y);
        ASSERT_TRUE(std::equal(want, want + 4, a.pixel(x, y))) << "seed " << seed << " at " << x << ", " << y;
      }
    }
  }
}

// A blend layer inside a rectangular clip still blends with the clip's own transparent
// layer, not with what lies under the clip: multiply over nothing leaves the colour.
TEST(Raster, BlendInsideARectClipSeesTheClipsLayer) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color { 0.2f, 0.4f, 0.8f, 1 }, std::nullopt, Rect { 0, 0, 16, 16 });
  s.push_clip_layer(Affine::identity(), Rect { 2, 2, 14, 14 });
  s.push_layer({ Mix::Multiply, Compose::SrcOver }, 1, Affine::identity(), Rect { 0, 0, 16, 16 });
  s.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0.5f, 0, 1 }, std::nullopt, Rect { 0, 0, 16, 16 });
  s.pop_layer();
  s.pop_layer();
  const Pixmap p = render(s, 16, 16);
  EXPECT_NEAR(channel(p, 8, 8, 0), 1, 0.01);
  EXPECT_NEAR(channel(p, 8, 8, 1), 0.5, 0.01);
  EXPECT_NEAR(channel(p, 8, 8, 2), 0, 0.01);
  EXPECT_NEAR(channel(p, 1, 1, 2), 0.8, 0.01);
}

TEST(Raster, LuminanceMaskKeepsWhiteAndRemovesBlack) {
  Scene s;
  s.push_clip_layer(Affine::identity(), Rect { 0, 0, 32, 16 });
  s.fill(FillRule::NonZero, Affine::identity(), kRed, std::nullopt, Rect { 0, 0, 32, 16 });
  s.push_luminance_mask_layer(1, Affine::identity(), Rect { 0, 0, 32, 16 });
  s.fill(FillRule::NonZero, Affine::identity(), kWhite, std::nullopt, Rect { 0, 0, 8, 16 });
  s.fill(FillRule::NonZero, Affine::identity(), Color { 0, 0, 0, 1 }, std::nullopt, Rect { 8, 0, 16, 16 });
  s.fill(FillRule::NonZero, Affine::identity(), Color { 0.5f, 0.5f, 0.5f, 1 }, std::nullopt, Rect { 16, 0, 24, 16 });
  // x 24..32: nothing drawn in the mask, which hides like black.
  s.pop_layer();
  s.pop_layer();
  const Pixmap p = render(s, 32, 16);
  EXPECT_NEAR(alpha(p, 4, 8), 1.0, 0.01);
  EXPECT_NEAR(channel(p, 4, 8, 0), 1.0, 0.01);
  EXPECT_NEAR(alpha(p, 12, 8), 0.0, 0.01);
  EXPECT_NEAR(alpha(p, 20, 8), 0.5, 0.02);
  EXPECT_NEAR(alpha(p, 28, 8), 0.0, 0.01);
}

TEST(Raster, EvenOddAgainstNonZero) {
  BezPath nested;
  for (const Rect& r : { Rect { 2, 2, 30, 30 }, Rect { 10, 10, 22, 22 } }) {  // same direction
    nested.move_to({ r.x0, r.y0 });
    nested.line_to({ r.x1, r.y0 });
    nested.line_to({ r.x1, r.y1 });
    nested.line_to({ r.x0, r.y1 });
    nested.close_path();
  }
  for (auto [rule, hole] : { std::pair { FillRule::NonZero, 1.0 }, { FillRule::EvenOdd, 0.0 } }) {
    Scene s;
    s.fill(rule, Affine::identity(), kWhite, std::nullopt, nested);
    const Pixmap p = render(s, 32, 32);
    EXPECT_EQ(alpha(p, 16, 16), hole);
    EXPECT_EQ(alpha(p, 5, 5), 1.0);
    // The same rule applies to a clip shape, through Cairo's clip and through a blended layer.
    for (BlendMode mode : { BlendMode {}, BlendMode { Mix::Multiply, Compose::SrcAtop } }) {
      Scene c;
      c.fill(FillRule::NonZero, Affine::identity(), kWhite, std::nullopt, Rect { 0, 0, 32, 32 });
      c.push_layer(mode, 1, Affine::identity(), nested, rule);
      c.fill(FillRule::NonZero, Affine::identity(), Color { 0, 0, 0, 1 }, std::nullopt, Rect { 0, 0, 32, 32 });
      c.pop_layer();
      const Pixmap q = render(c, 32, 32);
      EXPECT_EQ(channel(q, 16, 16, 0), 1.0 - hole);
      EXPECT_EQ(channel(q, 5, 5, 0), 0.0);
      EXPECT_EQ(channel(q, 0, 0, 0), 1.0);
    }
  }
}

// Reference: the blurred rounded rectangle integrated numerically on a fine grid.
double reference_blur(const Rect& r, double radius, double sigma, Point p) {
  const RoundedRect rr = RoundedRect::create(r, radius);
  auto inside = [&](double x, double y) {
    if (x < r.x0 || x > r.x1 || y < r.y0 || y > r.y1) return false;
    const double k = rr.radii.top_left;
    const double cx = std::clamp(x, r.x0 + k, r.x1 - k);
    const double cy = std::clamp(y, r.y0 + k, r.y1 - k);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= k * k;
  };
  // Midpoint rule on a grid fine enough that a straight edge's error stays near 0.1 %.
  constexpr int n = 360;
  const double reach = 4.5 * sigma;
  const double step = 2 * reach / n;
  double sum = 0, norm = 0;
  for (int j = 0; j < n; ++j) {
    const double dy = -reach + (j + 0.5) * step;
    for (int i = 0; i < n; ++i) {
      const double dx = -reach + (i + 0.5) * step;
      const double g = std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
      norm += g;
      if (inside(p.x + dx, p.y + dy)) sum += g;
    }
  }
  return sum / norm;
}

TEST(Raster, BlurredRoundedRectFollowsTheGaussianProfile) {
  const Rect rect { 20, 20, 80, 60 };
  const double sigma = 4;
  Scene s;
  s.draw_blurred_rounded_rect(Affine::identity(), rect, kWhite, 10, sigma);
  const Pixmap p = render(s, 100, 80);
  // Across the straight top edge, the profile is the Gaussian's cumulative distribution.
  for (int y = 8; y < 32; ++y) {
    const double expected = 0.5 * (1 + std::erf((y + 0.5 - 20) / (sigma * std::sqrt(2.0))));
    EXPECT_NEAR(alpha(p, 50, y), expected, 0.006) << "row " << y;
  }
  // Near the corner, against a brute-force convolution.
  for (Point q : { Point { 24, 24 }, Point { 20, 20 }, Point { 28, 18 }, Point { 16, 30 }, Point { 77, 57 } }) {
    const double ref = reference_blur(rect, 10, sigma, q);
    EXPECT_NEAR(alpha(p, int(q.x), int(q.y)), raster::blurred_rounded_rect_coverage(rect, 10, sigma, { q.x + 0.5, q.y + 0.5 }), 0.005);
    EXPECT_NEAR(raster::blurred_rounded_rect_coverage(rect, 10, sigma, q), ref, 0.01) << q.x << "," << q.y;
  }
  EXPECT_NEAR(alpha(p, 50, 40), 1.0, 0.005);
  EXPECT_EQ(alpha(p, 2, 2), 0.0);
}

TEST(Raster, BlurredCornersAcrossRadiiAndDeviations) {
  const Rect rect { 0, 0, 60, 40 };
  for (double sigma : { 0.7, 2.0, 6.0, 15.0 }) {
    for (double radius : { 0.0, 4.0, 12.0, 20.0 }) {
      for (Point q : { Point { 1, 1 }, Point { -2, 3 }, Point { radius / 3, radius / 3 }, Point { 3, -1 }, Point { 8, 8 } }) {
        EXPECT_NEAR(raster::blurred_rounded_rect_coverage(rect, radius, sigma, q), reference_blur(rect, radius, sigma, q), 0.006)
            << "sigma " << sigma << " radius " << radius << " at " << q.x << "," << q.y;
      }
    }
  }
}

TEST(Raster, BlurredRectUnderRotationMatchesTheAxisAlignedOne) {
  const Rect rect { -20, -10, 20, 10 };
  Scene flat, turned;
  flat.draw_blurred_rounded_rect(Affine::translate(32, 32), rect, kWhite, 4, 3);
  turned.draw_blurred_rounded_rect(Affine::translate(32, 32) * Affine::rotate(std::numbers::pi / 2), rect, kWhite, 4, 3);
  const Pixmap a = render(flat, 64, 64);
  const Pixmap b = render(turned, 64, 64);
  EXPECT_NEAR(total_alpha(a), total_alpha(b), total_alpha(a) * 0.01);
  EXPECT_NEAR(alpha(a, 32 + 18, 32), alpha(b, 32, 32 + 18), 0.01);
}

TEST(Raster, ImageBrushAndDirtyMarking) {
  std::vector<std::uint8_t> px = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128 };
  auto img = ImageData::create(px, 2, 2);
  ASSERT_TRUE(img);
  EXPECT_FALSE(ImageData::create(std::vector<std::uint8_t>(3), 2, 2));
  Scene s;
  s.draw_image(ImageBrush { img, Extend::Pad, ImageQuality::Nearest }, Affine::scale(8));
  Rasterizer r;
  Pixmap p;
  ASSERT_TRUE(r.render(s, { .width = 16, .height = 16 }, p));
  EXPECT_EQ(p.pixel(4, 4)[0], 255);
  EXPECT_EQ(p.pixel(12, 4)[1], 255);
  EXPECT_EQ(p.pixel(4, 12)[2], 255);
  EXPECT_EQ(p.pixel(12, 12)[3], 128);
  EXPECT_NEAR(p.pixel(12, 12)[0], 128, 1);  // premultiplied
  EXPECT_EQ(r.cached_images(), 1u);
  r.mark_image_dirty(img->id);
  EXPECT_EQ(r.cached_images(), 0u);
  ASSERT_TRUE(r.render(s, { .width = 16, .height = 16 }, p));
  EXPECT_EQ(r.cached_images(), 1u);
  // A frame without the image lets it go.
  ASSERT_TRUE(r.render(Scene {}, { .width = 16, .height = 16 }, p));
  EXPECT_EQ(r.cached_images(), 0u);
}

std::shared_ptr<const std::vector<std::uint8_t>> load_font(const char* path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return nullptr;
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(Raster, GlyphRunsDrawOutlinesAndBoundTheFaceCache) {
  auto bytes = load_font(kFontPath);
  if (!bytes) GTEST_SKIP() << "no DejaVu Sans on this machine";
  const FontData font = FontData::from_shared(bytes, new_resource_id());
  GlyphRun run;
  run.font = font;
  run.font_size = 24;
  run.transform = Affine::translate(4, 28);
  run.brush = kWhite;
  // DejaVu Sans glyph 36 is "A"; draw it twice side by side.
  run.glyphs = { { 36, 0, 0 }, { 36, 20, 0 } };
  Scene s;
  s.draw_glyphs(run);
  Rasterizer r;
  Pixmap p;
  ASSERT_TRUE(r.render(s, { .width = 48, .height = 32 }, p));
  double left = 0, right = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x) (x < 24 ? left : right) += alpha(p, x, y);
  EXPECT_GT(left, 40);
  EXPECT_NEAR(left, right, left * 0.05);
  // Nothing above the cap height or below the baseline.
  for (int x = 0; x < 48; ++x) {
    EXPECT_EQ(alpha(p, x, 2), 0.0);
    EXPECT_EQ(alpha(p, x, 30), 0.0);
  }
  // Turned a quarter, the glyphs go through the outline path and keep their ink.
  GlyphRun turned = run;
  turned.transform = Affine::translate(4, 4) * Affine::rotate(std::numbers::pi / 2);
  Scene ts;
  ts.draw_glyphs(turned);
  Pixmap tp;
  ASSERT_TRUE(r.render(ts, { .width = 48, .height = 48 }, tp));
  EXPECT_NEAR(total_alpha(tp), left + right, (left + right) * 0.05);
  // Cached coverage masks (upright runs) and outlines (any other transform) agree pixel for
  // pixel, obliqued glyphs included; a hair of rotation forces the outline path.
  for (bool oblique : { false, true }) {
    GlyphRun a = run;
    if (oblique) a.glyph_transform = Affine { { 1, 0, -0.2, 1, 0, 0 } };
    GlyphRun b = a;
    b.transform = a.transform * Affine::rotate(1e-9);
    Scene sa, sb;
    sa.draw_glyphs(a);
    sb.draw_glyphs(b);
    Pixmap pa, pb;
    ASSERT_TRUE(r.render(sa, { .width = 48, .height = 32 }, pa));
    ASSERT_TRUE(r.render(sb, { .width = 48, .height = 32 }, pb));
    double worst = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x) worst = std::max(worst, std::abs(alpha(pa, x, y) - alpha(pb, x, y)));
    EXPECT_LT(worst, 0.3) << (oblique ? "oblique" : "upright");
    EXPECT_NEAR(total_alpha(pa), total_alpha(pb), total_alpha(pb) * 0.02);
  }
  // Emboldened glyphs cover more, and a half-transparent brush stays half-transparent where the
  // added stroke overlaps the fill.
  {
    GlyphRun thin = run;
    thin.brush = Color { 1, 1, 1, 0.5f };
    GlyphRun thick = thin;
    thick.embolden = 1.0f / 24.0f;
    Scene st, sk;
    st.draw_glyphs(thin);
    sk.draw_glyphs(thick);
    Pixmap pt, pk;
    ASSERT_TRUE(r.render(st, { .width = 48, .height = 32 }, pt));
    ASSERT_TRUE(r.render(sk, { .width = 48, .height = 32 }, pk));
    EXPECT_GT(total_alpha(pk), total_alpha(pt) * 1.1);
    double most = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 48; ++x) most = std::max(most, alpha(pk, x, y));
    EXPECT_NEAR(most, 0.5, 0.01);
  }
  // Distinct variation coordinates are distinct faces; the cache stays bounded.
  for (int i = 0; i < 40; ++i) {
    GlyphRun v = run;
    v.normalized_coords = { std::int16_t(i * 100) };
    Scene t;
    t.draw_glyphs(v);
    ASSERT_TRUE(r.render(t, { .width = 48, .height = 32 }, p));
  }
  EXPECT_LE(r.cached_faces(), 16u);
  EXPECT_GE(r.cached_faces(), 2u);
  // Bytes that are no font draw nothing and fail nothing.
  GlyphRun junk = run;
  junk.font = FontData::from_shared(std::make_shared<const std::vector<std::uint8_t>>(100, 7), new_resource_id());
  Scene j;
  j.draw_glyphs(junk);
  ASSERT_TRUE(r.render(j, { .width = 48, .height = 32 }, p));
  EXPECT_EQ(total_alpha(p), 0.0);
}

TEST(Raster, ColourBitmapGlyphsKeepTheirColours) {
  auto bytes = load_font("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
  if (!bytes) GTEST_SKIP() << "no colour emoji font on this machine";
  GlyphRun run;
  run.font = FontData::from_shared(bytes, new_resource_id());
  run.font_size = 32;
  run.transform = Affine::translate(4, 36);
  run.brush = kWhite;
  run.glyphs = { { 50, 0, 0 } };
  Scene s;
  s.draw_glyphs(run);
  const Pixmap p = render(s, 48, 48);
  bool coloured = false;
  for (std::uint32_t y = 0; y < 48; ++y)
    for (std::uint32_t x = 0; x < 48; ++x) {
      const std::uint8_t* px = p.pixel(x, y);
      coloured = coloured || (px[3] > 128 && (px[0] != px[1] || px[1] != px[2]));
    }
  EXPECT_TRUE(coloured);
  EXPECT_GT(total_alpha(p), 200);   // about an em square of ink
  EXPECT_LT(total_alpha(p), 48 * 48);
}

// A run that fills its face's glyph cache past its bound (ids the font lacks count too) still
// paints the colour bitmaps met before the cache was emptied, on both glyph paths.
TEST(Raster, ColourBitmapsSurviveTheirGlyphCacheBeingEmptied) {
  auto bytes = load_font("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
  if (!bytes) GTEST_SKIP() << "no colour emoji font on this machine";
  const FontData font = FontData::from_shared(bytes, new_resource_id());
  for (const Affine& at : { Affine::translate(4, 36), Affine::translate(4, 36) * Affine::scale(1.0, 0.9) }) {
    GlyphRun run;
    run.font = font;
    run.font_size = 32;
    run.transform = at;
    run.brush = kWhite;
    run.glyphs = { { 50, 0, 0 } };
    for (std::uint32_t i = 0; i < 5000; ++i) run.glyphs.push_back({ 1'000'000 + i, 0, 0 });
    Scene s;
    s.draw_glyphs(run);
    const Pixmap p = render(s, 48, 48);
    EXPECT_GT(total_alpha(p), 200);
  }
}

TEST(Raster, AppendedSceneDrawsUnderItsTransform) {
  Scene inner;
  inner.fill(FillRule::NonZero, Affine::identity(), kWhite, std::nullopt, Rect { 0, 0, 4, 4 });
  Scene outer;
  outer.fill(FillRule::NonZero, Affine::translate(2, 2), kRed, std::nullopt, Rect { 0, 0, 2, 2 });
  outer.append(inner, Affine::translate(10, 10));
  outer.fill(FillRule::NonZero, Affine::identity(), kBlue, std::nullopt, Rect { 0, 20, 2, 22 });
  const Pixmap p = render(outer, 24, 24);
  EXPECT_EQ(channel(p, 2, 2, 0), 1.0);
  EXPECT_EQ(alpha(p, 1, 1), 0.0);
  EXPECT_EQ(alpha(p, 11, 11), 1.0);
  EXPECT_EQ(channel(p, 11, 11, 1), 1.0);
  EXPECT_EQ(alpha(p, 9, 9), 0.0);
  EXPECT_EQ(channel(p, 1, 21, 2), 1.0);
}

}  // namespace
}  // namespace vector

namespace vector {
namespace {

// Solid colours are set from sources the rasteriser keeps between draws and frames; the
// pixels must stay those of Cairo setting each colour afresh, also once more colours have
// been drawn than are kept (the kept ones are then let go in the middle of a frame).
TEST(Raster, KeptSolidSourcesDrawAsFreshColours) {
  constexpr int kSide = 64;
  constexpr int kDraws = 2600;
  const auto colour = [](int i) {
    return Color { float(i % 13) / 12, float(i % 7) / 6, float(i % 29) / 28, 0.15f + float(i % 17) / 20 };
  };
  const auto box = [](int i) {
    const double x = (i * 37) % 53, y = (i * 11) % 47;
    return Rect { x + 0.25 * (i % 4), y + 0.3, x + 3.5 + i % 9, y + 2.75 + i % 13 };
  };
  Scene s;
  for (int i = 0; i < kDraws; ++i) s.fill(FillRule::NonZero, Affine::identity(), colour(i), std::nullopt, box(i));
  Rasterizer r;
  std::vector<std::uint8_t> got(kSide * kSide * 4);
  const RenderParams params { { 0, 0, 0, 1 }, kSide, kSide, PixelOrder::Bgra };
  // Twice: the second frame starts with the sources the first one left.
  for (int frame = 0; frame < 2; ++frame) ASSERT_TRUE(r.render_into(s, params, got, kSide * 4));

  std::vector<std::uint8_t> want(kSide * kSide * 4);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(want.data(), CAIRO_FORMAT_ARGB32, kSide, kSide, kSide * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_paint(cr);
  for (int i = 0; i < kDraws; ++i) {
    const Color c = colour(i);
    const Rect b = box(i);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    cairo_move_to(cr, b.x0, b.y0);
    cairo_line_to(cr, b.x1, b.y0);
    cairo_line_to(cr, b.x1, b.y1);
    cairo_line_to(cr, b.x0, b.y1);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
  for (int i = 0; i < kSide * kSide; ++i) {
    ASSERT_TRUE(std::equal(want.begin() + 4 * i, want.begin() + 4 * i + 4, got.begin() + 4 * i))
        << "pixel " << i % kSide << ", " << i / kSide;
  }
}

}  // namespace
}  // namespace vector

namespace vector {
namespace {

// A scene that starts by filling an opaque colour over whole pixels is not first filled with the
// base colour there: its pixels must still be those of a rendering that is (the same scene behind
// a first draw that paints nothing), whatever the memory held, whole, by region and in bands.
TEST(Raster, AFirstOpaqueRectangleStandsInForTheBaseColour) {
  constexpr std::uint32_t kW = 40, kH = 64;
  struct Case {
    const char* what;
    Rect rect;
    Color colour;
  };
  const Case cases[] = {
    { "the whole frame", { 0, 0, kW, kH }, { 0.2f, 0.3f, 0.4f, 1 } },
    { "past the frame", { -5, -3, kW + 7, kH + 2 }, { 0.9f, 0.1f, 0.4f, 1 } },
    { "part of the frame", { 6, 10, 30, 50 }, { 0.5f, 0.6f, 0.1f, 1 } },
    { "translucent", { 0, 0, kW, kH }, { 0.2f, 0.3f, 0.4f, 0.5f } },
    { "off whole pixels", { 0.5, 0, kW, kH - 0.25 }, { 0.2f, 0.8f, 0.4f, 1 } },
  };
  const Color base { 0.7f, 0.1f, 0.2f, 1 };
  for (const Case& c : cases) {
    const auto rest = [](Scene& s) {
      s.fill(FillRule::NonZero, Affine::identity(), Color { 0, 0.5f, 1, 0.6f }, std::nullopt, Circle { { 20, 30 }, 13.3 });
      s.stroke(Stroke { .width = 1.5 }, Affine::identity(), Color { 1, 1, 1, 0.8f }, std::nullopt,
          Rect { 3.5, 5.25, 36.5, 60 });
    };
    Scene scene, reference;
    reference.fill(FillRule::NonZero, Affine::identity(), Color { 0, 0, 0, 0 }, std::nullopt, Rect { 0, 0, 1, 1 });
    for (Scene* s : { &scene, &reference }) {
      s->fill(FillRule::NonZero, Affine::identity(), c.colour, std::nullopt, c.rect);
      rest(*s);
    }
    Rasterizer plain;
    std::vector<std::uint8_t> want(kW * kH * 4);
    ASSERT_TRUE(plain.render_into(reference, { base, kW, kH, PixelOrder::Bgra }, want, kW * 4)) << c.what;
    for (const unsigned bands : { 1u, 4u }) {
      Rasterizer r;
      r.set_bands(bands);
      std::vector<std::uint8_t> got(kW * kH * 4, 0x5a);
      ASSERT_TRUE(r.render_into(scene, { base, kW, kH, PixelOrder::Bgra }, got, kW * 4)) << c.what;
      ASSERT_TRUE(got == want) << c.what << ", " << bands << " bands";
      std::vector<std::uint8_t> region(kW * kH * 4, 0xa5);
      const std::vector<PixelBox> boxes { { 2, 3, 20, 40 }, { 25, 45, 40, 64 } };
      ASSERT_TRUE(r.render_region_into(scene, { base, kW, kH, PixelOrder::Bgra }, region, kW * 4, boxes)) << c.what;
      for (std::uint32_t y = 0; y < kH; ++y) {
        for (std::uint32_t x = 0; x < kW; ++x) {
          const bool inside = std::any_of(boxes.begin(), boxes.end(), [&](const PixelBox& b) {
            return int(x) >= b.x0 && int(x) < b.x1 && int(y) >= b.y0 && int(y) < b.y1;
          });
          const std::size_t at = (std::size_t(y) * kW + x) * 4;
          for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(region[at + k], inside ? want[at + k] : 0xa5) << c.what << ", " << bands << " bands, at " << x << ", " << y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace vector
