// The bands of a frame share the coverage of opaque flat faces and strokes worked out once by
// whichever band reaches them first; every band must still come out exactly as one pass, frame
// after frame on the same rasteriser, however the bands race.
#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "random_scene.hpp"
#include "raster/flat_fill.hpp"
#include "raster/shared_draws.hpp"

namespace vector {

using random_scene::first_difference;
using random_scene::Random;

namespace {

double unit(Random& r) { return r.below(1 << 20) / double(1 << 20); }

// A clip of whole pixels that starts in the frame's top left quarter, at least 10 pixels across.
Rect random_clip(Random& r, std::uint32_t w, std::uint32_t h) {
  const double x = r.coord(int(w / 2)), y = r.coord(int(h / 2));
  return { std::floor(x), std::floor(y), std::floor(x + 10 + r.below(int(w / 2))), std::floor(y + 10 + r.below(int(h / 2))) };
}

// A board of tiles as the game draws one: parallelogram faces in opaque colours (some not
// opaque), each tile outlined by a 1 px stroke with round joins, some tiles inside a clip (a
// window onto the frame or a rounded layer), some across or past the frame's edges.
Scene random_board(Random& r, std::uint32_t w, std::uint32_t h) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color { 0.1f, 0.12f, 0.15f, 1 }, std::nullopt,
      Rect { 0, 0, double(w), double(h) });
  const auto colour = [&](bool opaque) {
    return Color { float(unit(r)), float(unit(r)), float(unit(r)), opaque ? 1.0f : 0.6f };
  };
  int open = 0;
  for (int tile = 10 + r.below(40); tile > 0; --tile) {
    if (open == 0 && r.below(10) == 0) {
      const Rect clip = random_clip(r, w, h);
      if (r.below(2) == 0) {
        s.push_clip_layer(Affine::identity(), clip);
      } else {
        s.push_layer({}, 1.0f, Affine::identity(), RoundedRect::create(clip, 3));
      }
      open = 1 + r.below(8);
    }
    const double cx = unit(r) * (w + 20) - 10, cy = unit(r) * (h + 20) - 10;
    const double a = unit(r) * 6.3, b = a + 0.5 + unit(r) * 2;
    const double la = 3 + unit(r) * 22, lb = 3 + unit(r) * 16, squash = 0.3 + unit(r) * 0.7;
    const Point u { std::cos(a) * la, std::sin(a) * la * squash }, v { std::cos(b) * lb, std::sin(b) * lb * squash };
    BezPath face;
    face.move_to({ cx, cy });
    face.line_to({ cx + u.x, cy + u.y });
    face.line_to({ cx + u.x + v.x, cy + u.y + v.y });
    face.line_to({ cx + v.x, cy + v.y });
    face.close_path();
    const Affine move = r.below(3) == 0 ? Affine::translate(r.coord(6) - 3, r.coord(6) - 3) : Affine::identity();
    s.fill(FillRule::NonZero, move, colour(r.below(6) != 0), std::nullopt, face);
    if (r.below(3) != 0) {
      const bool round = r.below(4) != 0;
      Stroke style { .width = r.below(4) == 0 ? 1.5 : 1.0, .join = round ? Join::Round : Join::Bevel };
      if (r.below(8) == 0) style.dash_pattern = { 3, 2 };
      s.stroke(style, move, colour(r.below(5) != 0), std::nullopt, face);
    }
    if (open > 0 && --open == 0) s.pop_layer();
  }
  if (open > 0) s.pop_layer();
  return s;
}

// Draws `scene` `frames` times on each of the `kept` rasterisers, whole and by a region of a few
// random boxes, and expects one pass's pixels every time; how many of those frames were drawn
// in bands. Stops at the first difference.
int expect_frames_as_in_one_pass(const Scene& scene, Random& r, std::uint32_t w, std::uint32_t h, std::span<Rasterizer> kept,
    int frames, const std::string& what) {
  const RenderParams params { Color { 0, 0, 0, 1 }, w, h, PixelOrder::Bgra };
  Rasterizer one;
  std::vector<std::uint8_t> want(std::size_t(w) * h * 4);
  EXPECT_TRUE(one.render_into(scene, params, want, w * 4)) << what;
  std::vector<PixelBox> boxes;
  for (int k = 1 + r.below(3); k > 0; --k) {
    const int x = r.below(int(w)), y = r.below(int(h));
    boxes.push_back({ x, y, x + 1 + r.below(60), y + 1 + r.below(90) });
  }
  std::vector<std::uint8_t> region_want(want.size(), 0x5a);
  EXPECT_TRUE(one.render_region_into(scene, params, region_want, w * 4, boxes)) << what;
  int banded = 0;
  for (Rasterizer& banded_r : kept) {
    for (int again = 0; again < frames; ++again) {
      std::vector<std::uint8_t> got(want.size());
      EXPECT_TRUE(banded_r.render_into(scene, params, got, w * 4)) << what;
      banded += banded_r.last_bands() > 1;
      EXPECT_TRUE(got == want) << what << ", " << banded_r.bands() << " bands, frame " << again << ": "
                               << first_difference(got, want, w);
      std::vector<std::uint8_t> region(want.size(), 0x5a);
      EXPECT_TRUE(banded_r.render_region_into(scene, params, region, w * 4, boxes)) << what;
      EXPECT_TRUE(region == region_want) << what << ", " << banded_r.bands() << " bands, region, frame " << again << ": "
                                         << first_difference(region, region_want, w);
      if (::testing::Test::HasFailure()) return banded;
    }
  }
  return banded;
}

}  // namespace

// Frames of random boards in 1 to 7 bands against one pass, whole and by region, each drawn
// twice on a rasteriser kept across frames so its table of shared draws is reused.
TEST(SharedDraws, BandedBoardsComeOutAsInOnePassFrameAfterFrame) {
  constexpr std::uint32_t w = 120, h = 150;
  std::array<Rasterizer, 7> kept;
  for (unsigned n = 1; n <= 7; ++n) kept[n - 1].set_bands(n);
  int banded = 0;
  for (std::uint64_t seed = 1; seed <= 120; ++seed) {
    Random r { seed * 0x94D049BB133111EBULL };
    const Scene scene = random_board(r, w, h);
    banded += expect_frames_as_in_one_pass(scene, r, w, h, kept, 2, "seed " + std::to_string(seed));
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(banded, 120 * 6);
}

namespace {

struct StrokeCase {
  const char* what;
  double width;
  cairo_line_join_t join;
  cairo_line_cap_t cap;
  bool dashed;
  double dx, dy;  // where the outline lies, to the pixel's fraction
  std::array<double, 3> colour;
};

// Strokes the outline on `surface` with Cairo, as the rasteriser strokes it.
void cairo_stroke_on(cairo_surface_t* surface, const StrokeCase& c) {
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, c.dx, c.dy);
  cairo_move_to(cr, 3.5, 4);
  cairo_line_to(cr, 30.25, 9.5);
  cairo_line_to(cr, 24, 27.75);
  cairo_line_to(cr, 5, 19.37);
  cairo_close_path(cr);
  cairo_set_source_rgba(cr, c.colour[0], c.colour[1], c.colour[2], 1);
  cairo_set_line_width(cr, c.width);
  cairo_set_line_join(cr, c.join);
  cairo_set_line_cap(cr, c.cap);
  static const double dashes[] = { 3, 2 };
  if (c.dashed) cairo_set_dash(cr, dashes, 2, 0.5);
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

}  // namespace

// An opaque stroke's coverage read back from the alpha of a stroke on transparent pixels and
// blended with Cairo's opaque span fill gives what Cairo's stroke on the pixels gives, over
// backgrounds of any pixels, opaque or not.
TEST(SharedDraws, CoverageReadBackFromAStrokeBlendsAsCairosOwnStroke) {
  constexpr int w = 40, h = 36;
  static const StrokeCase kCases[] = {
    { "1 px round joins", 1, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_BUTT, false, 0, 0, { 0.2, 0.3, 0.25 } },
    { "1 px round joins on half pixels", 1, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_BUTT, false, 0.5, 0.5, { 0.9, 0.1, 0.4 } },
    { "1 px round joins moved by odd fractions", 1, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_ROUND, false, 0.37, 0.8125,
      { 1, 1, 1 } },
    { "half a pixel wide, bevelled", 0.5, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_CAP_BUTT, false, 0.25, 0, { 0, 0, 0 } },
    { "1.5 px mitred", 1.5, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_CAP_SQUARE, false, 0, 0.25, { 0.5, 0.5, 0.5 } },
    { "3 px round", 3, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_ROUND, false, 0.125, 0.6, { 0.01, 0.99, 0.5 } },
    { "dashed", 1, CAIRO_LINE_JOIN_ROUND, CAIRO_LINE_CAP_BUTT, true, 0.3, 0.3, { 0.7, 0.2, 0.9 } },
    { "dashed with square caps", 2, CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_CAP_SQUARE, true, 0, 0, { 0.33, 0.66, 0.99 } },
  };
  for (const StrokeCase& c : kCases) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
      Random r { seed * 0xBF58476D1CE4E5B9ULL };
      // Premultiplied pixels: opaque ones, and some of any alpha.
      std::vector<std::uint32_t> background(std::size_t(w) * h);
      for (std::uint32_t& p : background) {
        const std::uint32_t a = seed % 2 == 0 ? std::uint32_t(r.below(256)) : 255;
        const auto ch = [&] { return std::uint32_t(r.below(int(a) + 1)); };
        p = a << 24 | ch() << 16 | ch() << 8 | ch();
      }
      std::vector<std::uint32_t> direct = background, aside(background.size(), 0);
      const int a8_stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
      std::vector<std::uint8_t> a8(std::size_t(a8_stride) * h, 0);
      {
        cairo_surface_t* s = cairo_image_surface_create_for_data(a8.data(), CAIRO_FORMAT_A8, w, h, a8_stride);
        cairo_stroke_on(s, c);
        cairo_surface_destroy(s);
      }
      cairo_surface_t* on = cairo_image_surface_create_for_data(
          reinterpret_cast<unsigned char*>(direct.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
      cairo_surface_t* clear = cairo_image_surface_create_for_data(
          reinterpret_cast<unsigned char*>(aside.data()), CAIRO_FORMAT_ARGB32, w, h, w * 4);
      cairo_stroke_on(on, c);
      cairo_stroke_on(clear, c);
      cairo_surface_destroy(on);
      cairo_surface_destroy(clear);
      // The word Cairo writes where the stroke covers a pixel whole.
      cairo_pattern_t* colour = cairo_pattern_create_rgba(c.colour[0], c.colour[1], c.colour[2], 1);
      const std::optional<std::uint32_t> word = raster::opaque_pixel(colour);
      cairo_pattern_destroy(colour);
      ASSERT_TRUE(word) << c.what;
      std::vector<std::uint32_t> blended = background;
      std::vector<std::uint8_t> coverage(std::size_t { w });
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) coverage[std::size_t(x)] = std::uint8_t(aside[std::size_t(y * w + x)] >> 24);
        raster::blend_coverage(blended.data() + std::size_t(y) * w, coverage.data(), w, *word);
      }
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          ASSERT_EQ(int(a8[std::size_t(y * a8_stride + x)]), int(aside[std::size_t(y * w + x)] >> 24))
              << c.what << ", seed " << seed << ", A8 at (" << x << ", " << y << ")";
        }
      }
      for (std::size_t i = 0; i < blended.size(); ++i) {
        ASSERT_EQ(blended[i], direct[i]) << c.what << ", seed " << seed << ", at (" << i % w << ", " << i / w << ")";
      }
    }
  }
}

// Pieces of an arena stay where they were handed out while more are taken, and a frame like the
// one before is given the same memory again.
TEST(SharedDraws, ArenaPiecesStayPutAndAreReusedNextFrame) {
  raster::Arena arena;
  std::vector<std::pair<std::uint8_t*, std::size_t>> pieces;
  for (std::size_t k = 0; k < 64; ++k) {
    const std::size_t bytes = 1 + (k * 7919) % (raster::Arena::CHUNK / 5);
    auto* p = static_cast<std::uint8_t*>(arena.take(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    std::memset(p, int(k), bytes);
    pieces.emplace_back(p, bytes);
  }
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    for (std::size_t i = 0; i < pieces[k].second; ++i) ASSERT_EQ(pieces[k].first[i], std::uint8_t(k)) << "piece " << k;
  }
  EXPECT_EQ(arena.take(raster::Arena::CHUNK + 1), nullptr);
  arena.reset();
  EXPECT_EQ(arena.take(pieces[0].second), pieces[0].first);
}


// A band waits for an entry another band is working out only so long: one left working is still
// working when the patience runs out, one published meanwhile is seen with what was written into
// it, and a table reset for the next frame, larger or not, starts every entry empty.
TEST(SharedDraws, WaitingForAnEntryIsBoundedAndTablesStartEmpty) {
  raster::SharedDraws table;
  table.reset(3);
  table[1].state.store(raster::Shared::Working);
  EXPECT_EQ(raster::settled(table[1], std::chrono::microseconds(50)), raster::Shared::Working);
  EXPECT_EQ(raster::settled(table[0], std::chrono::microseconds(50)), raster::Shared::Empty);
  for (int round = 0; round < 200; ++round) {
    table.reset(3);
    table[2].state.store(raster::Shared::Working);
    std::thread other([&] {
      table[2].made(true, 1, 2, 3, 4, 0xff102030u + std::uint32_t(round));
      table[2].state.store(raster::Shared::Ready, std::memory_order_release);
    });
    // Long enough for the other thread to start on a loaded machine; the wait ends as soon as
    // the entry is published.
    const raster::Shared seen = raster::settled(table[2], std::chrono::seconds(5));
    other.join();
    ASSERT_EQ(seen, raster::Shared::Ready) << "round " << round;
    EXPECT_TRUE(table[2].usable(seen, true, 1, 2, 3, 4, 0xff102030u + std::uint32_t(round))) << "round " << round;
    EXPECT_FALSE(table[2].usable(seen, false, 1, 2, 3, 4, 0xff102030u + std::uint32_t(round))) << "round " << round;
  }
  for (const std::size_t n : { 3u, 1u, 40u, 2u }) {
    table.reset(n);
    ASSERT_EQ(table.size(), n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(table[i].state.load(), raster::Shared::Empty) << n << " draws, entry " << i;
      table[i].state.store(raster::Shared::Refused);
    }
  }
}

namespace {

// Opaque strokes of the kinds a board does not draw: axis-aligned outlines on whole and half
// pixels, long lines running out of the frame, sharp mitred corners, wide and hairline widths,
// under turned, sheared and unevenly scaled transforms, over opaque and translucent fills, some
// inside windows onto the frame and inside translucent layers.
Scene random_strokes(Random& r, std::uint32_t w, std::uint32_t h) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color { 0.2f, 0.1f, 0.3f, 1 }, std::nullopt,
      Rect { 0, 0, double(w), double(h) });
  const auto colour = [&](float a) { return Color { float(unit(r)), float(unit(r)), float(unit(r)), a }; };
  int open = 0;
  for (int k = 6 + r.below(30); k > 0; --k) {
    if (open == 0 && r.below(6) == 0) {
      const Rect clip = random_clip(r, w, h);
      if (r.below(3) == 0) {
        s.push_layer({}, 0.8f, Affine::identity(), clip);
      } else {
        s.push_clip_layer(Affine::identity(), clip);
      }
      open = 1 + r.below(6);
    }
    if (r.below(4) == 0) {
      const Rect back { r.coord(int(w)) - 10, r.coord(int(h)) - 10, r.coord(int(w)) + 10, r.coord(int(h)) + 10 };
      s.fill(FillRule::NonZero, Affine::identity(), colour(r.below(2) == 0 ? 0.5f : 1.0f), std::nullopt, back);
    }
    Affine xf = Affine::identity();
    switch (r.below(5)) {
    case 0: xf = Affine::rotate(unit(r) * 6.3); break;
    case 1: xf = Affine { { 1, 0, unit(r) - 0.5, 1, 0, 0 } }; break;
    case 2: xf = Affine::scale(0.5 + unit(r), 0.5 + unit(r) / 2); break;
    default: break;
    }
    xf = Affine::translate(r.coord(int(w)), r.coord(int(h))) * xf;
    Stroke style;
    static constexpr double kWidths[] = { 0.5, 1, 1, 1.5, 2, 3 };
    style.width = kWidths[r.below(6)];
    style.join = static_cast<Join>(r.below(3));
    style.start_cap = style.end_cap = static_cast<Cap>(r.below(3));
    style.miter_limit = 1 + r.below(4);
    if (r.below(6) == 0) style.dash_pattern = { 1.0 + r.below(5), 1.0 + r.below(3) };
    const Color c = colour(1);
    switch (r.below(4)) {
    case 0: {
      const Rect box { double(r.below(20)) - 10 + 0.5 * r.below(2), double(r.below(20)) - 10,
        double(r.below(40)), 0.5 * r.below(2) + r.below(40) };
      s.stroke(style, Affine::translate(r.coord(int(w)) - 20, r.coord(int(h)) - 20), c, std::nullopt, box);
      break;
    }
    case 1: {
      const Line l { { r.coord(int(w) * 3) - double(w), r.coord(int(h) * 3) - double(h) },
        { r.coord(int(w) * 3) - double(w), r.coord(int(h) * 3) - double(h) } };
      s.stroke(style, Affine::identity(), c, std::nullopt, l);
      break;
    }
    default: {
      BezPath p;
      p.move_to({ 0, 0 });
      for (int i = 2 + r.below(4); i > 0; --i) p.line_to({ r.coord(50) - 25, r.coord(50) - 25 });
      if (r.below(2) == 0) p.close_path();
      s.stroke(style, xf, c, std::nullopt, p);
      break;
    }
    }
    if (open > 0 && --open == 0) s.pop_layer();
  }
  if (open > 0) s.pop_layer();
  return s;
}

}  // namespace

// Frames of such strokes in 2 to 7 bands against one pass, whole and by region: the coverage
// one band reads back from its A8 surface must be what Cairo's stroke blends on the frame's
// pixels, also on Cairo's other ways to stroke (rectilinear outlines, clipped long lines).
TEST(SharedDraws, OpaqueStrokesOfEveryKindComeOutAsInOnePass) {
  constexpr std::uint32_t w = 110, h = 170;
  std::array<Rasterizer, 6> kept;
  for (unsigned n = 2; n <= 7; ++n) kept[n - 2].set_bands(n);
  int banded_frames = 0;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    Random r { seed * 0xD6E8FEB86659FD93ULL };
    const Scene scene = random_strokes(r, w, h);
    banded_frames += expect_frames_as_in_one_pass(scene, r, w, h, kept, 1, "seed " + std::to_string(seed));
    if (::testing::Test::HasFailure()) return;
  }
  // Strokes of a wide reach are drawn in one pass; most are not.
  EXPECT_GT(banded_frames, 300 * 6 / 2);
}

}  // namespace vector
