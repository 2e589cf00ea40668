// Drawing a frame in bands on several threads must give exactly the pixels of drawing it in one
// pass: checked over seeded random scenes of every kind of draw, whole and by region.
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <string>

#include "random_scene.hpp"
#include "raster/band_workers.hpp"
#include "raster/rasterizer_state.hpp"
#include "vector/damage.hpp"

namespace vector {

using namespace random_scene;

namespace {

// Three random scenes stacked in a frame three times as tall, so bands start at many rows.
// `bandable`: without the draws that send a frame to one pass (radial gradients, images,
// strokes of turned curves or of a wide reach), so that most of them are drawn in bands.
constexpr std::uint32_t kTall = 3 * kH;

Scene stacked(Random& r, const FontData* text, bool bandable) {
  Scene frame;
  for (int k = 0; k < 3; ++k) {
    std::vector<Op> ops;
    for (int n = 4 + r.below(16); n > 0; --n) {
      Op o = random_op(r, true);
      if (bandable) {
        if (o.kind == 5) o.kind = 0;
        if (o.brush == 2) o.brush = 1;
        if (o.kind == 1) {
          o.span = 1;
          if (o.shape == 1 || o.shape == 2) o.turn = 0;
        }
      }
      ops.push_back(o);
    }
    Scene part;
    build(part, ops, text);
    frame.append(part, Affine::translate(0, double(k * kH) + r.below(8) - 4));
  }
  return frame;
}

}  // namespace

TEST(Bands, EveryBandCountGivesTheOnePassPixels) {
  const auto bytes = font_bytes();
  const FontData font = bytes ? FontData::from_shared(bytes, new_resource_id()) : FontData {};
  const FontData* text = bytes ? &font : nullptr;
  const Color base { 0.1f, 0.1f, 0.12f, 1 };
  Rasterizer one;
  Rasterizer banded;  // kept across scenes and band counts, as a window keeps it
  int drawn_in_bands = 0;
  for (std::uint64_t seed = 1; seed <= 500; ++seed) {
    Random r { seed * 0xD1B54A32D192ED03ULL };
    const Scene scene = stacked(r, text, seed % 3 != 0);
    const unsigned bands = 2 + unsigned(r.below(7));
    banded.set_bands(bands);
    const PixelOrder order = r.below(2) == 0 ? PixelOrder::Rgba : PixelOrder::Bgra;
    const RenderParams params { base, kW, kTall, order };
    std::vector<std::uint8_t> want(kW * kTall * 4), got(kW * kTall * 4);
    ASSERT_TRUE(one.render_into(scene, params, want, kW * 4)) << "seed " << seed;
    ASSERT_TRUE(banded.render_into(scene, params, got, kW * 4)) << "seed " << seed;
    drawn_in_bands += banded.last_bands() > 1;
    ASSERT_TRUE(got == want) << "seed " << seed << ", " << bands << " bands: " << first_difference(got, want);
    // Planned from the scene's summaries instead of a walk of its own: the same verdict on
    // bands, the same pixels.
    std::vector<DrawSummary> summaries;
    ASSERT_TRUE(summarise_draws(scene.encoding(), summaries)) << "seed " << seed;
    const unsigned walked = banded.last_bands();
    std::vector<std::uint8_t> planned(kW * kTall * 4);
    ASSERT_TRUE(banded.render_into(scene, params, planned, kW * 4, summaries)) << "seed " << seed;
    EXPECT_EQ(banded.last_bands(), walked) << "seed " << seed;
    ASSERT_TRUE(planned == want) << "seed " << seed << ", " << bands
                                 << " bands from summaries: " << first_difference(planned, want);
    // A region over memory that holds another frame: only the boxes change, as in one pass.
    std::vector<PixelBox> boxes;
    for (int k = 1 + r.below(3); k > 0; --k) {
      const int x = r.below(int(kW)), y = r.below(int(kTall));
      boxes.push_back({ x, y, x + 1 + r.below(40), y + 1 + r.below(90) });
    }
    std::vector<std::uint8_t> kept_one(kW * kTall * 4, 0x5a), kept_banded(kW * kTall * 4, 0x5a);
    ASSERT_TRUE(one.render_region_into(scene, params, kept_one, kW * 4, boxes));
    ASSERT_TRUE(banded.render_region_into(scene, params, kept_banded, kW * 4, boxes));
    ASSERT_TRUE(kept_banded == kept_one) << "seed " << seed << ", " << bands
                                         << " bands, region: " << first_difference(kept_banded, kept_one);
    std::vector<std::uint8_t> kept_planned(kW * kTall * 4, 0x5a);
    ASSERT_TRUE(banded.render_region_into(scene, params, kept_planned, kW * 4, boxes, summaries));
    ASSERT_TRUE(kept_planned == kept_one) << "seed " << seed << ", " << bands << " bands, region from summaries: "
                                          << first_difference(kept_planned, kept_one);
  }
  // Scenes that must be drawn in one pass must not be all there is.
  EXPECT_GT(drawn_in_bands, 250);
}

namespace {

struct Polyline {
  std::vector<Point> points;
  bool closed { true };
};

BezPath path_of(const Polyline& p) {
  BezPath path;
  path.move_to(p.points[0]);
  for (std::size_t i = 1; i < p.points.size(); ++i) path.line_to(p.points[i]);
  if (p.closed) path.close_path();
  return path;
}

// Renders `scene` on a w × h frame in each band count and compares with one pass; returns how
// many of the renderings were drawn in more than one band.
int expect_bands_match_one_pass(const Scene& scene, std::uint32_t w, std::uint32_t h, std::initializer_list<unsigned> counts,
    const std::string& what) {
  const RenderParams params { Color { 0, 0, 0, 1 }, w, h, PixelOrder::Bgra };
  Rasterizer one;
  std::vector<std::uint8_t> want(std::size_t(w) * h * 4);
  EXPECT_TRUE(one.render_into(scene, params, want, w * 4)) << what;
  int banded = 0;
  for (const unsigned n : counts) {
    Rasterizer r;
    r.set_bands(n);
    std::vector<std::uint8_t> got(want.size());
    EXPECT_TRUE(r.render_into(scene, params, got, w * 4)) << what;
    banded += r.last_bands() > 1;
    EXPECT_TRUE(got == want) << what << ", " << n << " bands: " << first_difference(got, want, w);
  }
  return banded;
}

}  // namespace

// A plain 1 px border whose closing join lies in a band other than the first: Cairo's pixels of
// a stroke depend on the row its surface starts at, so each band must not stroke it on its own
// surface.
TEST(Bands, AClosedBorderComesOutAsInOnePass) {
  Scene scene;
  scene.fill(FillRule::NonZero, Affine::identity(), Color { 0.3f, 0.5f, 0.2f, 1 }, std::nullopt, Rect { 0, 0, 96, 64 });
  scene.stroke(Stroke { .width = 1 }, Affine::identity(), Color { 0.2f, 0.2f, 0.2f, 1 }, std::nullopt,
      path_of({ { { 46.25, 39 }, { 59, 56 }, { 60, 14 } } }));
  EXPECT_EQ(expect_bands_match_one_pass(scene, 96, 64, { 2, 3, 4, 5, 7 }, "the border"), 5);
}

// Random strokes of every join, cap and width, closed and open, across band edges and partly off
// the frame, under whole and fractional moves, over a background and each other.
TEST(Bands, RandomStrokesComeOutAsInOnePass) {
  constexpr std::uint32_t w = 96, h = 64;
  static constexpr double kFractions[] = { 0, 0.25, 0.5, 0.37, 0.8125 };
  int banded = 0;
  for (std::uint64_t seed = 1; seed <= 600; ++seed) {
    Random r { seed * 0x9FB21C651E98DF25ULL };
    const auto coord = [&](int from, int span) { return from + r.below(span) + kFractions[r.below(5)]; };
    Scene scene;
    scene.fill(FillRule::NonZero, Affine::identity(), Color { 0.3f, 0.5f, 0.2f, 1 }, std::nullopt, Rect { 0, 0, w, h });
    for (int k = 1 + r.below(20); k > 0; --k) {
      // Mostly small closed outlines with 1 px round joins, as bordered tiles give; the fault they
      // showed lies in a few shapes only.
      Polyline line;
      line.closed = r.below(4) != 0;
      const int size = 4 + r.below(r.below(3) == 0 ? 100 : 30);
      const double cx = coord(-12, w + 24), cy = coord(-12, h + 24);
      for (int n = 2 + r.below(4); n > 0; --n) line.points.push_back({ cx + coord(0, size), cy + coord(0, size) });
      static constexpr Join kJoins[] = { Join::Round, Join::Round, Join::Bevel, Join::Miter };
      static constexpr Cap kCaps[] = { Cap::Butt, Cap::Square, Cap::Round };
      static constexpr double kWidths[] = { 1, 1, 1, 0.5, 1.5, 2, 3, 6 };
      const Cap cap = kCaps[r.below(3)];
      Stroke style { .width = kWidths[r.below(8)], .join = kJoins[r.below(4)], .miter_limit = double(1 + r.below(3)),
        .start_cap = cap, .end_cap = cap };
      if (r.below(6) == 0) style.dash_pattern = { 3, 2 };
      const Affine move = r.below(3) == 0 ? Affine::translate(coord(-3, 6), coord(-3, 6)) : Affine::identity();
      const Color colour { float(r.below(256)) / 255, float(r.below(256)) / 255, float(r.below(256)) / 255,
        r.below(4) == 0 ? 0.5f : 1.0f };
      scene.stroke(style, move, colour, std::nullopt, path_of(line));
    }
    const unsigned n = 2 + unsigned(r.below(6));
    banded += expect_bands_match_one_pass(scene, w, h, { n }, "seed " + std::to_string(seed));
    if (::testing::Test::HasFailure()) return;
  }
  // Strokes of a wide reach are drawn in one pass; most are not.
  EXPECT_GT(banded, 400);
}

// A band holds only some rows of a layer that is not a window onto the frame (a rounded clip):
// draws inside it lying wholly past those rows are left out. Small shapes and text all over a
// layer whose clip edges fall inside bands, some just inside, some just outside and some across
// them, in several band counts: exactly the pixels of one pass.
TEST(Bands, DrawsNearALayersEdgesComeOutAsInOnePass) {
  constexpr std::uint32_t w = 96, h = 96;
  const auto bytes = font_bytes();
  const FontData font = bytes ? FontData::from_shared(bytes, new_resource_id()) : FontData {};
  int banded = 0;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    Random r { seed * 0xA0761D6478BD642FULL };
    const auto unit = [&] { return r.below(1 << 16) / double(1 << 16); };
    Scene scene;
    scene.fill(FillRule::NonZero, Affine::identity(), Color { 0.2f, 0.3f, 0.4f, 1 }, std::nullopt, Rect { 0, 0, w, h });
    const double top = 4 + unit() * 40, bottom = top + 8 + unit() * 40;
    const Rect clip { 2 + unit() * 10, top, 60 + unit() * 30, bottom };
    scene.push_layer({}, r.below(3) == 0 ? 0.6f : 1.0f, Affine::identity(), RoundedRect::create(clip, 1 + unit() * 6));
    for (int k = 20 + r.below(30); k > 0; --k) {
      // Mostly about the clip's top and bottom edges.
      const double edge = r.below(2) == 0 ? clip.y0 : clip.y1;
      const double y = r.below(4) == 0 ? unit() * h : edge + (unit() - 0.5) * 12;
      const double x = unit() * (w - 8);
      const Color colour { float(unit()), float(unit()), float(unit()), r.below(4) == 0 ? 0.5f : 1.0f };
      if (bytes && r.below(4) == 0) {
        GlyphRun run;
        run.font = font;
        run.font_size = float(6 + r.below(10));
        run.transform = Affine::translate(x, y);
        run.brush = Brush { colour };
        run.glyphs = { { 36, 0, 0 }, { 68, float(run.font_size * 0.7), 0 } };
        scene.draw_glyphs(run);
      } else {
        const double size = 0.5 + unit() * 6;
        scene.fill(FillRule::NonZero, Affine::identity(), colour, std::nullopt, Rect { x, y, x + size * 2, y + size });
      }
    }
    scene.pop_layer();
    const unsigned n = 2 + unsigned(r.below(7));
    banded += expect_bands_match_one_pass(scene, w, h, { n }, "seed " + std::to_string(seed));
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(banded, 250);
}

// A rasteriser kept across frames of other widths, with a window onto the frame's left columns
// that a stroke crosses a band cut in: a band's rows of the frame lie another width apart each
// time, also where its memory, the window's place and its size stay the same.
TEST(Bands, AStrokeInAWindowComesOutAsInOnePassAfterTheFrameNarrows) {
  constexpr std::uint32_t h = 64;
  Scene scene;
  scene.fill(FillRule::NonZero, Affine::identity(), Color { 0.3f, 0.5f, 0.2f, 1 }, std::nullopt, Rect { 0, 0, 200, h });
  scene.push_clip_layer(Affine::identity(), Rect { 0, 0, 100, h });
  scene.stroke(Stroke { .width = 2 }, Affine::identity(), Color { 0.9f, 0.2f, 0.1f, 1 }, std::nullopt,
      path_of({ { { 10.5, 6 }, { 90, 30 }, { 40, 58 } } }));
  scene.pop_layer();
  Rasterizer kept;
  kept.set_bands(2);
  for (const std::uint32_t w : { 160u, 120u, 200u, 100u }) {
    const RenderParams params { Color { 0, 0, 0, 1 }, w, h, PixelOrder::Bgra };
    Rasterizer one;
    std::vector<std::uint8_t> want(std::size_t(w) * h * 4), got(want.size());
    ASSERT_TRUE(one.render_into(scene, params, want, w * 4));
    ASSERT_TRUE(kept.render_into(scene, params, got, w * 4));
    EXPECT_EQ(kept.last_bands(), 2u) << w << " wide";
    EXPECT_TRUE(got == want) << w << " wide: " << first_difference(got, want, w);
  }
}

// Every part of every round runs exactly once, whoever takes it, and a round ends only after
// its parts: rounds follow each other at once, so a worker waking late meets the next round,
// and one that wakes after a round with more parts must take nothing past the next round's.
// The workers are stopped right after the last round, some of them still on their way back.
// Parts of seeded uneven lengths spread the threads out further: some finish a round long
// before the others and are asleep, or on their way to sleep, when the next one is handed out.
TEST(Bands, WorkersRunEachPartOnceARound) {
  for (const bool uneven : { false, true }) {
    for (const unsigned threads : { 0u, 1u, 3u, 7u }) {
      raster::BandWorkers workers(threads);
      const std::uint64_t seed = threads + 1;
      Random r { seed };
      std::array<std::atomic<int>, MAX_BANDS> runs {};
      std::array<int, MAX_BANDS> spins {};
      std::atomic<int> sink { 0 };
      const std::function<void(unsigned)> job = [&](unsigned i) {
        for (int k = 0; k < spins[i]; ++k) sink.store(k, std::memory_order_relaxed);
        runs[i].fetch_add(1);
      };
      for (int round = 0; round < 3000; ++round) {
        const unsigned parts = 1 + unsigned(round * 7 % MAX_BANDS);
        if (uneven) {
          for (unsigned i = 0; i < parts; ++i) spins[i] = r.below(4) == 0 ? 0 : r.below(20000);
        }
        workers.run(parts, job);
        for (unsigned i = 0; i < MAX_BANDS; ++i) {
          ASSERT_EQ(runs[i].exchange(0), i < parts ? 1 : 0)
              << (uneven ? "uneven parts, seed " + std::to_string(seed) + ", " : std::string()) << threads
              << " workers, round " << round << ", part " << i;
        }
      }
    }
  }
}

TEST(Bands, FramesTooShortForTheirBandsAndTheBandCount) {
  Rasterizer r;
  r.set_bands(4);
  EXPECT_EQ(r.bands(), 4u);
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0, 0, 1 }, std::nullopt, Circle { { 5, 12 }, 4 });
  Rasterizer one;
  for (const std::uint32_t h : { 10u, 16u, 24u, 40u }) {
    Pixmap p, q;
    ASSERT_TRUE(r.render(s, { .width = 10, .height = h }, p));
    EXPECT_EQ(r.last_bands(), std::min(4u, h / MIN_BAND_ROWS)) << h << " rows";
    ASSERT_TRUE(one.render(s, { .width = 10, .height = h }, q));
    EXPECT_EQ(p.data, q.data) << h << " rows";
  }
  // A draw that a band's offset would change: one pass.
  s.fill(FillRule::NonZero, Affine::identity(), Gradient::radial({ 5, 5 }, 4, { { 0, Color { 1, 1, 1, 1 } } }),
      std::nullopt, Rect { 0, 0, 10, 10 });
  Pixmap p;
  ASSERT_TRUE(r.render(s, { .width = 10, .height = 40 }, p));
  EXPECT_EQ(r.last_bands(), 1u);
  r.set_bands(1);
  EXPECT_EQ(r.bands(), 1u);
  r.set_bands(100);
  EXPECT_EQ(r.bands(), MAX_BANDS);
}

}  // namespace vector

namespace vector {

// The cost of a band of rows, from the sums the cuts are made with, against counting the draws
// that reach the band and adding up its pixels row by row, over seeded random draws.
TEST(Bands, BandCostsFromSumsMatchCountingDraws) {
  struct Draw {
    int y0, y1;
    double width, fixed;
  };
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    random_scene::Random r { seed * 0x9E3779B97F4A7C15ULL };
    const int rows = 1 + r.below(120);
    std::vector<Draw> draws;
    raster::BandCosts cost;
    cost.reset(std::uint32_t(rows));
    for (int k = r.below(40); k > 0; --k) {
      const int y0 = r.below(rows), y1 = y0 + 1 + r.below(rows - y0);
      // Strokes cost more than other draws, whatever rows they reach.
      const double fixed = r.below(3) == 0 ? raster::BandCosts::STROKE_COST : raster::BandCosts::DRAW_COST;
      draws.push_back({ y0, y1, double(r.below(300)), fixed });
      cost.add_draw(y0, y1, draws.back().width, fixed);
    }
    const int filled0 = r.below(rows), filled1 = filled0 + 1 + r.below(rows - filled0);
    const double filled = double(r.below(500));
    cost.add_pixels(filled0, filled1, filled);
    cost.sum_up();
    for (int probe = 0; probe < 20; ++probe) {
      const int a = r.below(rows), b = a + 1 + r.below(rows - a);
      double want = 0;
      for (const Draw& d : draws) {
        if (d.y0 < b && a < d.y1) want += d.fixed;
        for (int y = std::max(a, d.y0); y < std::min(b, d.y1); ++y) want += d.width;
      }
      for (int y = std::max(a, filled0); y < std::min(b, filled1); ++y) want += filled;
      ASSERT_DOUBLE_EQ(cost.band(a, b), want) << "seed " << seed << ", rows " << a << " to " << b;
    }
  }
}

}  // namespace vector
