// Flat faces filled without Cairo must come out exactly as Cairo fills them: checked over seeded
// random faces of every kind the board draws (box faces under any turn, slivers, tiny faces,
// corners on whole and half pixels), each drawn over what the faces before it left.
#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "random_scene.hpp"
#include "raster/flat_fill.hpp"
#include "vector/rasterizer.hpp"
#include "vector/scene.hpp"

namespace vector::raster {

namespace {

using random_scene::Random;

constexpr int kW = 96;
constexpr int kH = 64;

double unit(Random& r) { return r.below(1 << 20) / double(1 << 20); }

// A face of the given kind around a random centre: the outline the rasteriser would be given.
std::vector<Seg> random_face(Random& r, int kind) {
  const double cx = unit(r) * kW, cy = unit(r) * kH;
  std::vector<std::array<double, 2>> corners;
  switch (kind) {
  case 0: {  // a box's face: a parallelogram of two projected sides
    const double a = unit(r) * 6.3, b = a + 0.4 + unit(r) * 2.4;
    const double la = 1 + unit(r) * 20, lb = 1 + unit(r) * 14, squash = 0.3 + unit(r) * 0.7;
    const double ux = std::cos(a) * la, uy = std::sin(a) * la * squash, vx = std::cos(b) * lb, vy = std::sin(b) * lb * squash;
    corners = { { cx, cy }, { cx + ux, cy + uy }, { cx + ux + vx, cy + uy + vy }, { cx + vx, cy + vy } };
    break;
  }
  case 1: {  // any convex polygon of 3 to 8 corners
    const int n = 3 + r.below(6);
    const double start = unit(r) * 6.3, radius = 1 + unit(r) * 24;
    for (int i = 0; i < n; ++i) {
      const double t = start + (i + 0.2 + 0.6 * unit(r)) * 6.2832 / n;
      corners.push_back({ cx + std::cos(t) * radius, cy + std::sin(t) * radius * (0.2 + unit(r) * 0.8) });
    }
    break;
  }
  case 2: {  // a sliver: long and less than a pixel or two across
    const double a = unit(r) * 6.3, l = 3 + unit(r) * 40, w = 0.05 + unit(r) * 1.5;
    const double ux = std::cos(a) * l, uy = std::sin(a) * l, vx = -std::sin(a) * w, vy = std::cos(a) * w;
    corners = { { cx, cy }, { cx + ux, cy + uy }, { cx + ux + vx, cy + uy + vy }, { cx + vx, cy + vy } };
    break;
  }
  default: {  // corners on whole, half and quarter pixels, axis-aligned rectangles among them
    const int n = 3 + r.below(2);
    for (int i = 0; i < n; ++i) corners.push_back({ r.coord(kW), r.coord(kH) });
    break;
  }
  }
  std::vector<Seg> segs;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    segs.push_back({ i == 0 ? PathTag::MoveTo : PathTag::LineTo, { float(corners[i][0]), float(corners[i][1]) } });
  }
  if (r.below(3) == 0) segs.push_back({ PathTag::LineTo, { float(corners[0][0]), float(corners[0][1]) } });
  if (r.below(4) != 0) segs.push_back({ PathTag::Close, {} });
  return segs;
}

struct Image {
  std::vector<std::uint32_t> words = std::vector<std::uint32_t>(kW * kH);
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(words.data()), CAIRO_FORMAT_ARGB32, kW, kH, kW * 4);
  cairo_t* cr = cairo_create(surface);
  Image() = default;
  // Every pixel `word` to start with.
  explicit Image(std::uint32_t word) {
    std::fill(words.begin(), words.end(), word);
    cairo_surface_mark_dirty(surface);
  }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void cairo_fill_face(const std::vector<Seg>& segs, double dx, double dy, cairo_pattern_t* colour) {
    cairo_identity_matrix(cr);
    cairo_translate(cr, dx, dy);
    cairo_set_source(cr, colour);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    emit_path(cr, segs);
    cairo_fill(cr);
    cairo_surface_flush(surface);
  }
};

// The scene's path of a face given as segments.
BezPath path_of(const std::vector<Seg>& segs) {
  BezPath path;
  for (const Seg& g : segs) {
    if (g.tag == PathTag::MoveTo) path.move_to({ g.p[0], g.p[1] });
    if (g.tag == PathTag::LineTo) path.line_to({ g.p[0], g.p[1] });
    if (g.tag == PathTag::Close) path.close_path();
  }
  return path;
}

// Whether `rasterizer` draws the whole of `scene` exactly as `want`.
::testing::AssertionResult draws_whole_as(Rasterizer& rasterizer, const Scene& scene, const RenderParams& params,
    const std::vector<std::uint32_t>& want) {
  std::vector<std::uint8_t> got(kW * kH * 4);
  if (!rasterizer.render_into(scene, params, got, kW * 4)) return ::testing::AssertionFailure() << "it did not draw";
  if (std::memcmp(got.data(), want.data(), got.size()) != 0) {
    return ::testing::AssertionFailure() << "its pixels differ in " << rasterizer.last_bands() << " bands";
  }
  return ::testing::AssertionSuccess();
}

std::string first_difference(const Image& a, const Image& b) {
  for (int i = 0; i < kW * kH; ++i) {
    if (a.words[std::size_t(i)] != b.words[std::size_t(i)]) {
      char text[96];
      std::snprintf(text, sizeof text, "at (%d, %d): %08x against Cairo's %08x", i % kW, i / kW, a.words[std::size_t(i)],
          b.words[std::size_t(i)]);
      return text;
    }
  }
  return "";
}

}  // namespace

TEST(FlatFill, EveryFaceComesOutAsCairoFillsIt) {
  int faces = 0, flat = 0;
  for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
    Random r { seed * 0x9E3779B97F4A7C15ULL };
    Image cairo, ours;
    // A busy background, so that every blend of an edge shows.
    for (int i = 0; i < kW * kH; ++i) {
      const std::uint32_t v = std::uint32_t(r.below(1 << 24));
      cairo.words[std::size_t(i)] = ours.words[std::size_t(i)] = 0xff000000u | v;
    }
    cairo_surface_mark_dirty(cairo.surface);
    cairo_surface_mark_dirty(ours.surface);
    for (int k = 1 + r.below(8); k > 0; --k) {
      const int kind = r.below(4);
      const std::vector<Seg> segs = random_face(r, kind);
      // Bands and layers move a face by whole pixels; a transform may move it by any amount.
      const double dx = r.below(2) == 0 ? double(r.below(9) - 4) : unit(r) * 8 - 4;
      const double dy = r.below(2) == 0 ? double(r.below(9) - 4) : unit(r) * 8 - 4;
      cairo_pattern_t* colour = cairo_pattern_create_rgba(unit(r), unit(r), unit(r), 1);
      cairo.cairo_fill_face(segs, dx, dy, colour);
      const std::optional<std::uint32_t> pixel = opaque_pixel(colour);
      ASSERT_TRUE(pixel.has_value()) << "seed " << seed;
      ++faces;
      if (fill_flat({ ours.words.data(), kW, kW, kH }, segs, dx, dy, *pixel)) {
        ++flat;
        cairo_surface_mark_dirty(ours.surface);
      } else {
        ours.cairo_fill_face(segs, dx, dy, colour);
      }
      cairo_pattern_destroy(colour);
      ASSERT_TRUE(ours.words == cairo.words) << "seed " << seed << ", face kind " << kind << ": "
                                             << first_difference(ours, cairo);
    }
  }
  // Most faces are ones it takes: otherwise the comparison above would prove little.
  EXPECT_GT(flat, faces / 2) << flat << " of " << faces << " faces filled without Cairo";
}

// Cairo's fill of a face on `rows` rows of a frame `kW` wide, starting at frame row `first`, as a
// band fills one it leaves to Cairo: on a surface over those rows alone, moved up by `first`.
void cairo_fill_rows(std::uint32_t* rows_memory, int first, int rows, const std::vector<Seg>& segs, double dx, double dy,
    std::uint32_t pixel) {
  cairo_surface_t* s = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(rows_memory), CAIRO_FORMAT_ARGB32, kW, rows, kW * 4);
  cairo_t* cr = cairo_create(s);
  cairo_translate(cr, dx, dy - first);
  cairo_set_source_rgb(cr, (pixel >> 16 & 0xff) / 255.0, (pixel >> 8 & 0xff) / 255.0, (pixel & 0xff) / 255.0);
  emit_path(cr, segs);
  cairo_fill(cr);
  cairo_destroy(cr);
  cairo_surface_finish(s);
  cairo_surface_destroy(s);
}

// A band holds only some rows of the frame: a face drawn into them, reaching past them or not,
// must set those rows as filling the whole frame does, and touch nothing outside them. A face the
// whole frame leaves to Cairo can still be taken for the held rows (what keeps it from being
// vouched for may lie in rows below them), and the other way round: each side that leaves it
// fills it with Cairo, so the rows are checked against Cairo's.
TEST(FlatFill, AFaceOverTheHeldRowsSetsThemAsTheWholeImage) {
  int partly_held = 0;
  for (std::uint64_t seed = 1; seed <= 3000; ++seed) {
    Random r { seed * 0xC2B2AE3D27D4EB4FULL };
    std::vector<std::uint32_t> whole(kW * kH);
    for (std::uint32_t& w : whole) w = 0xff000000u | std::uint32_t(r.below(1 << 24));
    std::vector<std::uint32_t> held = whole;
    const int first = r.below(kH - 1), rows = 1 + r.below(kH - first);
    std::uint32_t* const window_rows = held.data() + std::size_t(first) * kW;
    const FlatTarget window { window_rows, kW, kW, rows, first, kH - first - rows };
    for (int k = 1 + r.below(6); k > 0; --k) {
      const std::vector<Seg> segs = random_face(r, r.below(4));
      const double dx = unit(r) * 8 - 4, dy = r.below(2) == 0 ? double(r.below(9) - 4) : unit(r) * 8 - 4;
      const std::uint32_t pixel = 0xff000000u | std::uint32_t(r.below(1 << 24));
      const bool took_whole = fill_flat({ whole.data(), kW, kW, kH }, segs, dx, dy, pixel);
      const bool took_held = fill_flat(window, segs, dx, dy - first, pixel);
      if (!took_whole) cairo_fill_rows(whole.data(), 0, kH, segs, dx, dy, pixel);
      if (!took_held) cairo_fill_rows(window_rows, first, rows, segs, dx, dy, pixel);
      if (!took_held) continue;
      const Rect box = segs_bounds(segs, Affine::translate(dx, dy));
      partly_held += box.y0 < first || box.y1 > first + rows;
    }
    // Inside the held rows as the whole image has them; outside, as the picture started.
    Random again { seed * 0xC2B2AE3D27D4EB4FULL };
    for (int i = 0; i < kW * kH; ++i) {
      const std::uint32_t start = 0xff000000u | std::uint32_t(again.below(1 << 24));
      const int y = i / kW;
      const bool inside = y >= first && y < first + rows;
      ASSERT_EQ(held[std::size_t(i)], inside ? whole[std::size_t(i)] : start)
          << "seed " << seed << ", rows " << first << " to " << first + rows << ", at (" << i % kW << ", " << y
          << (inside ? ")" : "), outside the held rows");
    }
  }
  // Faces over the held rows' edges are what this is about.
  EXPECT_GT(partly_held, 1000);
}

// Rows far below a face's top are reached by moving its edges there in one jump, not row by row:
// over tall faces leaning either way, some with a corner on the held rows' first row, the held
// rows must come out as filling the whole tall image from the top gives them.
TEST(FlatFill, ATallFacesDeepRowsMatchWorkingOutEveryRowAbove) {
  constexpr int kTallW = 48, kTallH = 40000;
  std::vector<std::uint32_t> whole(std::size_t(kTallW) * kTallH), held;
  int compared = 0;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    Random r { seed * 0xD6E8FEB86659FD93ULL };
    const double top = r.coord(50), bottom = kTallH - 1 - r.coord(50), mid = r.coord(kTallH - 200) + 100;
    const double xa = r.coord(kTallW - 8), xb = r.coord(kTallW - 8), wa = 0.2 + unit(r) * 6, wb = 0.2 + unit(r) * 6;
    // A quadrilateral from near the top to near the bottom, its right side bent at `mid`.
    const std::vector<Seg> segs { { PathTag::MoveTo, { float(xa), float(top) } },
      { PathTag::LineTo, { float(xa + wa), float(top + unit(r) * 3) } },
      { PathTag::LineTo, { float(std::max(xa + wa, xb + wb) + 1), float(mid) } },
      { PathTag::LineTo, { float(xb + wb), float(bottom) } }, { PathTag::LineTo, { float(xb), float(bottom - unit(r) * 3) } },
      { PathTag::Close, {} } };
    std::fill(whole.begin(), whole.end(), 0xff000000u);
    if (!fill_flat({ whole.data(), kTallW, kTallW, kTallH }, segs, 0, 0, 0xffffffffu)) continue;
    for (int k = 0; k < 24; ++k) {
      // Now and then the held rows start on the bend's row or the face's first row.
      const int pick = r.below(6);
      const int first = pick == 0 ? int(mid) : pick == 1 ? int(top) : r.below(kTallH - 16);
      const int rows = 1 + r.below(15);
      held.assign(std::size_t(kTallW) * std::size_t(rows), 0xff000000u);
      const FlatTarget window { held.data(), kTallW, kTallW, rows, first, kTallH - first - rows };
      if (!fill_flat(window, segs, 0, -first, 0xffffffffu)) continue;
      ++compared;
      for (int i = 0; i < kTallW * rows; ++i) {
        ASSERT_EQ(held[std::size_t(i)], whole[std::size_t(first) * kTallW + std::size_t(i)])
            << "seed " << seed << ", rows " << first << " to " << first + rows << ", at (" << i % kTallW << ", "
            << first + i / kTallW << ")";
      }
    }
  }
  // Held rows that the faces were taken for are what this is about.
  EXPECT_GT(compared, 400);
}

// The rasteriser's frame of such faces, some translucent, some under a move, a scale or a turn,
// now and then all clipped to whole pixels, now and then with borders stroked between them, in one
// pass and in bands: exactly what Cairo draws filling each face itself.
TEST(FlatFill, TheRasterisersFacesAreCairosInOnePassAndInBands) {
  Rasterizer one, banded;
  banded.set_bands(4);
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    Random r { seed * 0xA24BAED4963EE407ULL };
    Scene scene;
    Image cairo { 0xff000000u };  // what Cairo draws, over opaque black
    cairo_t* cr = cairo.cr;
    const std::vector<std::uint32_t>& want = cairo.words;
    const bool borders = seed % 2 == 0;
    // Now and then everything is clipped to whole pixels: the faces are drawn straight onto a
    // window of the frame, and those over its edges are Cairo's.
    const bool windowed = r.below(3) == 0;
    const Rect window { double(r.below(30)), double(r.below(20)), double(kW - r.below(30)), double(kH - r.below(20)) };
    if (windowed) {
      scene.push_clip_layer(Affine::identity(), window);
      cairo_rectangle(cr, window.x0, window.y0, window.x1 - window.x0, window.y1 - window.y0);
      cairo_clip(cr);
    }
    for (int k = 4 + r.below(40); k > 0; --k) {
      const std::vector<Seg> segs = random_face(r, r.below(4));
      const BezPath path = path_of(segs);
      const Color colour { float(unit(r)), float(unit(r)), float(unit(r)), r.below(5) == 0 ? float(unit(r)) : 1.0f };
      // Mostly none or a move; now and then a scale or a turn, which only Cairo may fill.
      Affine move = Affine::identity();
      switch (r.below(8)) {
      case 0:
      case 1:
      case 2: move = Affine::translate(unit(r) * 6 - 3, double(r.below(5) - 2)); break;
      case 3: move = Affine::translate(unit(r) * 6 - 3, 0) * Affine::scale(0.6 + unit(r)); break;
      case 4: move = Affine::rotate(unit(r) * 0.2 - 0.1); break;
      default: break;
      }
      for (double& v : move.m) v = double(float(v));  // as the scene keeps it
      scene.fill(FillRule::NonZero, move, colour, std::nullopt, path);
      const cairo_matrix_t cm = to_cairo(move);
      cairo_set_matrix(cr, &cm);
      cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
      emit_path(cr, segs);
      cairo_fill(cr);
      if (borders && r.below(4) == 0) {
        scene.stroke(Stroke { .width = 1 }, move, Color { 0.2f, 0.2f, 0.2f, 1 }, std::nullopt, path);
        cairo_set_source_rgba(cr, 0.2f, 0.2f, 0.2f, 1.0f);
        cairo_set_line_width(cr, 1);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        emit_path(cr, segs);
        cairo_stroke(cr);
      }
    }
    if (windowed) scene.pop_layer();
    cairo_surface_flush(cairo.surface);
    const RenderParams params { Color { 0, 0, 0, 1 }, kW, kH, PixelOrder::Bgra };
    for (Rasterizer* rasterizer : { &one, &banded }) {
      ASSERT_TRUE(draws_whole_as(*rasterizer, scene, params, want)) << "seed " << seed;
    }
  }
}

// Rectangles, many of them on whole pixels and opaque (the screen's background, panels), among
// faces, in one pass, in bands and by region: exactly what Cairo draws, and a region changes only
// the pixels of its boxes (and of the box around boxes that overlap).
TEST(FlatFill, RectanglesOfWholePixelsAreCairosInOnePassInBandsAndByRegion) {
  Rasterizer one, banded;
  banded.set_bands(3);
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    Random r { seed * 0xD6E8FEB86659FD93ULL };
    Scene scene;
    Image cairo { 0xff000000u };  // what Cairo draws, over opaque black
    cairo_t* cr = cairo.cr;
    const std::vector<std::uint32_t>& want = cairo.words;
    for (int k = 2 + r.below(12); k > 0; --k) {
      BezPath path;
      if (r.below(3) != 0) {
        // Corners on whole pixels, now and then past the frame or on a half pixel.
        const double x0 = r.below(kW + 20) - 10, y0 = r.below(kH + 20) - 10;
        const double half = r.below(5) == 0 ? 0.5 : 0;
        path = BezPath::from_rect(Rect { x0, y0, x0 + 1 + r.below(kW) + half, y0 + 1 + r.below(kH) });
      } else {
        path = path_of(random_face(r, r.below(3)));
      }
      const Color colour { float(unit(r)), float(unit(r)), float(unit(r)), r.below(4) == 0 ? float(unit(r)) : 1.0f };
      // A whole-pixel move keeps a rectangle on whole pixels; a fractional one does not.
      const Affine move = r.below(3) == 0 ? Affine::translate(double(r.below(7)) - 3, r.below(2) == 0 ? 0.25 : 2.0)
                                          : Affine::identity();
      scene.fill(FillRule::NonZero, move, colour, std::nullopt, path);
      const cairo_matrix_t cm = to_cairo(move);
      cairo_set_matrix(cr, &cm);
      cairo_set_source_rgba(cr, colour.r, colour.g, colour.b, colour.a);
      cairo_new_path(cr);
      for (const PathEl& el : path.elements()) {
        if (el.verb == PathVerb::MoveTo) cairo_move_to(cr, el.p[0].x, el.p[0].y);
        if (el.verb == PathVerb::LineTo) cairo_line_to(cr, el.p[0].x, el.p[0].y);
        if (el.verb == PathVerb::ClosePath) cairo_close_path(cr);
      }
      cairo_fill(cr);
    }
    cairo_surface_flush(cairo.surface);
    const RenderParams params { Color { 0, 0, 0, 1 }, kW, kH, PixelOrder::Bgra };
    std::vector<PixelBox> boxes;
    for (int k = 1 + r.below(3); k > 0; --k) {
      const int x = r.below(kW), y = r.below(kH);
      boxes.push_back({ x, y, x + 1 + r.below(40), y + 1 + r.below(40) });
    }
    for (Rasterizer* rasterizer : { &one, &banded }) {
      ASSERT_TRUE(draws_whole_as(*rasterizer, scene, params, want)) << "seed " << seed;
      std::vector<std::uint32_t> kept(kW * kH, 0x5a5a5a5au);
      ASSERT_TRUE(rasterizer->render_region_into(scene, params,
          std::span(reinterpret_cast<std::uint8_t*>(kept.data()), kept.size() * 4), kW * 4, boxes))
          << "seed " << seed;
      for (int i = 0; i < kW * kH; ++i) {
        const int x = i % kW, y = i / kW;
        const bool inside = std::any_of(boxes.begin(), boxes.end(),
            [&](const PixelBox& b) { return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1; });
        // Overlapping boxes are drawn as the box around them: outside the boxes a pixel is
        // either kept or drawn right.
        const std::uint32_t p = kept[std::size_t(i)];
        ASSERT_TRUE(p == want[std::size_t(i)] || (!inside && p == 0x5a5a5a5au))
            << "seed " << seed << ", " << rasterizer->last_bands() << " bands, region, at (" << x << ", " << y
            << "): " << std::hex << p << " against " << want[std::size_t(i)];
      }
    }
  }
}

TEST(FlatFill, LeavesToCairoWhatItCannotVouchFor) {
  const auto quad = [](std::array<std::array<float, 2>, 4> c) {
    std::vector<Seg> s;
    for (std::size_t i = 0; i < 4; ++i) s.push_back({ i == 0 ? PathTag::MoveTo : PathTag::LineTo, { c[i][0], c[i][1] } });
    s.push_back({ PathTag::Close, {} });
    return s;
  };
  std::vector<Seg> curved = quad({ { { 10, 10 }, { 20, 12 }, { 18, 20 }, { 9, 18 } } });
  curved[2] = { PathTag::QuadTo, { 25, 15, 18, 20 } };
  std::vector<Seg> two = quad({ { { 10, 10 }, { 20, 12 }, { 18, 20 }, { 9, 18 } } });
  two.push_back({ PathTag::MoveTo, { 30, 30 } });
  two.push_back({ PathTag::LineTo, { 40, 31 } });
  two.push_back({ PathTag::LineTo, { 35, 40 } });
  const struct {
    const char* what;
    std::vector<Seg> segs;
  } cases[] = {
    { "an axis-aligned rectangle", quad({ { { 10.5f, 10 }, { 30, 10 }, { 30, 20.25f }, { 10.5f, 20.25f } } }) },
    { "a bow tie", quad({ { { 10, 10 }, { 30, 20 }, { 30, 10 }, { 10, 20 } } }) },
    { "a concave face", quad({ { { 10, 10 }, { 30, 10 }, { 15, 15 }, { 10, 30 } } }) },
    { "three corners in a line", quad({ { { 10, 10 }, { 20, 15 }, { 30, 20 }, { 12, 25 } } }) },
    { "a corner twice", quad({ { { 10, 10 }, { 30, 12 }, { 30, 12 }, { 12, 25 } } }) },
    { "a face over the image's edge", quad({ { { -0.5f, 10 }, { 30, 12 }, { 28, 25 }, { 2, 22 } } }) },
    { "a face below the image", quad({ { { 10, 50 }, { 30, 52 }, { 28, 64.5f }, { 12, 62 } } }) },
    { "a curve", curved },
    { "two subpaths", two },
    { "a corner that is not a number", quad({ { { 10, 10 }, { std::nanf(""), 12 }, { 18, 20 }, { 9, 18 } } }) },
    // 2^24 pixels right: Cairo's 24.8 fixed point would wrap it back onto the image.
    { "a face far past the image's edge",
        quad({ { { 16777226.0f, 10 }, { 16777246.0f, 12 }, { 16777244.0f, 20 }, { 16777228.0f, 18 } } }) },
  };
  std::vector<std::uint32_t> words(kW * kH, 0xff102030u);
  for (const auto& c : cases) {
    EXPECT_FALSE(fill_flat({ words.data(), kW, kW, kH }, c.segs, 0, 0, 0xffffffffu)) << c.what;
  }
  EXPECT_TRUE(std::all_of(words.begin(), words.end(), [](std::uint32_t w) { return w == 0xff102030u; }))
      << "a face left to Cairo wrote pixels";
}

}  // namespace vector::raster
