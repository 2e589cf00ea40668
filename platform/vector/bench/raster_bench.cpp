// Rasterising a scene shaped like the game's main screen at 1080 × 760: a 6 × 6 board of
// gradient-filled cells, about 40 rounded rectangles, 6 blurred shadows and 60 short labels.

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#include "vector/damage.hpp"
#include "vector/rasterizer.hpp"

namespace {

using namespace vector;

// Reads the raw bytes through stream-buffer iterators, which skip no whitespace. A file that does
// not open gives an empty buffer, not an error.
std::shared_ptr<const std::vector<std::uint8_t>> load(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return std::make_shared<const std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

enum Parts : unsigned { kShadows = 1, kBoard = 2, kPanels = 4, kLabels = 8, kAll = 15 };

// Builds the scene in painting order, since later draws cover earlier ones: background, shadows,
// board, panels, labels. The background is filled whatever the mask says, so main_screen(0) is not
// an empty scene.
Scene main_screen(unsigned parts = kAll) {
  // Being static, the font is read once and gets one resource id, so every scene built here refers
  // to the same font, including the two that redraw_changed_main_screen compares.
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
  // The clip holds until the matching pop_layer, so whatever is drawn between the two is cut to
  // the rounded panel.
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
  // The pop has to come before the next loop: its shapes lie at x 10 to 30, outside the clip's 700
  // to 1040, and would not show under it.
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
    // The first 36 labels go on the panel rows, 8 right of each row's left edge; the other 24 go
    // over the board, six to a row. Label 47 has (47 - 36) % 6 = 5, so x is 550.
    const double x = i < 36 ? 724.0 + (i % 2) * 160 : 60.0 + (i - 36) % 6 * 98;
    // For the board labels the integer division comes first, so y steps by 98 * 1.5 = 147 after
    // six labels: 100, 247, 394 and 541.
    const double y = i < 36 ? 75.0 + (i / 2) * 34 : 100.0 + (i - 36) / 6 * 98 * 1.5;
    run.transform = Affine::translate(x, y);
    const int n = 4 + i % 6;
    for (int g = 0; g < n; ++g) {
      // These are glyph indices in the font, not character codes, and the advance is a fixed 8.5
      // with no shaping. Label 1 starts with 43, 48, 53.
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

// The same frame drawn in horizontal bands at once. Arguments: the parts (as above) and the
// band count; the counter says how many bands the frame was drawn in.
void rasterise_in_bands(benchmark::State& state, const Scene& scene, unsigned bands) {
  Rasterizer r;
  r.set_bands(bands);
  Pixmap out;
  const RenderParams params { Color { 0, 0, 0, 1 }, 1080, 760 };
  (void)r.render(scene, params, out);
  for (auto _ : state) {
    auto ok = r.render(scene, params, out);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(out.data.data());
  }
  // Read after the loop, so it tells of the last timed frame, not of the number asked for.
  state.counters["bands"] = double(r.last_bands());
}
void BM_RasteriseMainScreenInBands(benchmark::State& state) {
  rasterise_in_bands(state, main_screen(static_cast<unsigned>(state.range(0))), static_cast<unsigned>(state.range(1)));
}
// Without UseRealTime the run would be judged by the main thread's CPU time, which leaves out work
// done on other threads; wall time shows what bands drawn at once gain.
BENCHMARK(BM_RasteriseMainScreenInBands)
    ->Args({ kAll, 2 })
    ->Args({ kAll, 4 })
    ->Args({ kBoard | kPanels | kLabels, 4 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The peer: plain Cairo drawing the same shapes as main_screen(kBoard | kPanels | kLabels)
// straight into one image, the panels under a plain clip. It has no blurred shadows, so the
// rasteriser's figure to set beside it is BM_RasteriseMainScreen/14.
void rounded(cairo_t* cr, Rect r, double radius) {
  // Starts without a current point; otherwise cairo_arc would first draw a line from the point
  // left by earlier path calls.
  cairo_new_sub_path(cr);
  // Angles grow clockwise on screen because y points down, so the arcs go top right, bottom right,
  // bottom left, top left, and cairo_arc joins each to the last with a straight side. For the
  // first cell with radius 8 this arc runs from (132, 70) to (140, 78).
  cairo_arc(cr, r.x1 - radius, r.y0 + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, r.x1 - radius, r.y1 - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, r.x0 + radius, r.y1 - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, r.x0 + radius, r.y0 + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void rgb8(cairo_t* cr, int r, int g, int b) { cairo_set_source_rgb(cr, r / 255.0, g / 255.0, b / 255.0); }

// A context on the peer's image with the frame's base colour and the screen's background in it,
// as the rasteriser starts a frame.
cairo_t* begin_plain_frame(cairo_surface_t* target) {
  // The caller owns the returned context and must destroy it. The opaque paint covers the previous
  // frame, as the surface is reused.
  cairo_t* cr = cairo_create(target);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  rgb8(cr, 24, 26, 32);
  cairo_rectangle(cr, 0, 0, 1080, 760);
  cairo_fill(cr);
  return cr;
}

// Repeats main_screen's geometry and colours by hand, so a number changed there has to change here
// too, or the two figures no longer compare like with like.
void BM_PlainCairoMainScreen(benchmark::State& state) {
  FT_Library ft = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&ft) != 0 || FT_New_Face(ft, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
    return state.SkipWithError("no font");
  }
  cairo_font_face_t* font = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1080, 760);
  std::vector<cairo_glyph_t> glyphs;
  for (auto _ : state) {
    cairo_t* cr = begin_plain_frame(target);
    for (int row = 0; row < 6; ++row) {
      for (int col = 0; col < 6; ++col) {
        const Rect cell = Rect::from_origin_size({ 50.0 + col * 98, 70.0 + row * 98 }, { 90, 90 });
        cairo_pattern_t* g = cairo_pattern_create_linear(cell.x0, cell.y0, cell.x1, cell.y1);
        cairo_pattern_add_color_stop_rgb(g, 0, (60 + row * 20) / 255.0, (80 + col * 15) / 255.0, 140 / 255.0);
        cairo_pattern_add_color_stop_rgb(g, 1, 30 / 255.0, (40 + row * 10) / 255.0, (90 + col * 20) / 255.0);
        cairo_set_source(cr, g);
        rounded(cr, cell, 8);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
      }
    }
    // cairo_clip only narrows the region, so the state saved here is what brings the whole image
    // back for the tabs drawn after the restore.
    cairo_save(cr);
    rounded(cr, { 700, 40, 1040, 720 }, 14);
    cairo_clip(cr);
    rgb8(cr, 40, 44, 54);
    cairo_rectangle(cr, 700, 40, 340, 680);
    cairo_fill(cr);
    for (int i = 0; i < 36; ++i) {
      const Rect r = Rect::from_origin_size({ 716.0 + (i % 2) * 160, 56.0 + (i / 2) * 34 }, { 148, 28 });
      rgb8(cr, 58, 64, 78);
      rounded(cr, r, 6);
      cairo_fill(cr);
      if (i % 3 == 0) {
        rgb8(cr, 110, 120, 150);
        cairo_set_line_width(cr, 1);
        rounded(cr, r.inset(0.5), 5.5);
        cairo_stroke(cr);
      }
    }
    cairo_restore(cr);
    rgb8(cr, 90, 120, 200);
    for (int i = 0; i < 4; ++i) {
      rounded(cr, Rect::from_origin_size({ 10, 70.0 + i * 80 }, { 20, 60 }), 6);
      cairo_fill(cr);
    }
    cairo_set_font_face(cr, font);
    cairo_set_font_size(cr, 14);
    rgb8(cr, 230, 232, 240);
    for (int i = 0; i < 60; ++i) {
      const double x = i < 36 ? 724.0 + (i % 2) * 160 : 60.0 + (i - 36) % 6 * 98;
      const double y = i < 36 ? 75.0 + (i / 2) * 34 : 100.0 + (i - 36) / 6 * 98 * 1.5;
      glyphs.clear();
      for (int g = 0; g < 4 + i % 6; ++g) {
        // Cairo wants each glyph's position in user space, so the label's x and y are added here,
        // where main_screen leaves them to the run's transform.
        glyphs.push_back({ static_cast<unsigned long>(36 + (i * 7 + g * 5) % 50), x + g * 8.5, y });
      }
      cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
  }
  cairo_surface_destroy(target);
  // Cairo's font caches may still hold the face; the FreeType face stays until the program ends.
  cairo_font_face_destroy(font);
}
BENCHMARK(BM_PlainCairoMainScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RasteriseMainScreen)->Arg(kBoard | kPanels | kLabels)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A board like the game's, orbited: 36 floor tiles with their borders, 12 clue tiles, then 60
// boxes of six flat faces each, back to front; solid colours, corners wherever the turn puts them.
struct BoardFace {
  // In order around the outline, since both drawing loops join them one after the other and close
  // the path.
  std::array<Point, 4> corners;
  Color colour;
  bool border;
};

// Turns each point about the vertical axis, flattens it to the screen, and returns the 36 + 12 +
// 360 = 408 faces sorted by depth, so that faces painted later cover those farther back.
std::vector<BoardFace> board_faces(double turn) {
  const double c = std::cos(turn), s = std::sin(turn), scale = 62, cx = 340, cy = 380;
  const auto project = [&](double x, double y, double z) {
    // With turn 0, (1, 0, 0) lands 62 * 0.866 = 53.7 right of (340, 380), (0, 0, 1) lands 31 below
    // it and (0, 1, 0) lands 62 above.
    const double u = x * c - z * s, v = x * s + z * c;
    return Point { cx + u * scale * 0.866, cy + v * scale * 0.5 - y * scale };
  };
  // Equals the v that project computes, which grows down the screen, so a larger depth is nearer
  // the viewer. Height plays no part.
  const auto depth = [&](double x, double z) { return x * s + z * c; };
  struct Deep {
    double depth;
    BoardFace face;
  };
  std::vector<Deep> faces;
  const auto tile = [&](double x, double z, double half, Color colour, bool border) {
    // Taking off 10 puts the tiles behind the boxes at any turn: tile centres lie within 4.4 of
    // the origin, giving at most -5.6, while box centres lie within 3.7, giving at least -3.7.
    faces.push_back({ depth(x, z) - 10, { { project(x - half, 0, z - half), project(x + half, 0, z - half),
                                             project(x + half, 0, z + half), project(x - half, 0, z + half) },
                                             colour, border } });
  };
  for (int r = 0; r < 6; ++r) {
    // Centres run from -2.5 to 2.5, one unit apart, and a half size of 0.46 leaves gaps of 0.08
    // between tiles.
    for (int q = 0; q < 6; ++q) tile(q - 2.5, r - 2.5, 0.46, Color::rgba8(50 + (r * 7 + q * 3) % 4 * 6, 46, 44), true);
  }
  for (int i = 0; i < 6; ++i) {
    tile(-3.6, i - 2.5, 0.3, Color::rgba8(64, 60, 58), false);
    tile(i - 2.5, -3.6, 0.3, Color::rgba8(64, 60, 58), false);
  }
  static constexpr Color kTones[] = { Color::rgba8(168, 116, 84), Color::rgba8(206, 148, 62), Color::rgba8(168, 54, 46),
    Color::rgba8(232, 222, 200), Color::rgba8(90, 120, 200) };
  for (int b = 0; b < 60; ++b) {
    // Boxes stand 8 to a row, with 4 in the eighth. Box 10 has column 2 and row 1, so x = 1.4 -
    // 2.6 + 0.05 = -1.15 and z = 0.7 - 2.6 = -1.9.
    const double x = (b % 8) * 0.7 - 2.6 + (b % 3) * 0.05, z = (b / 8) * 0.7 - 2.6, y = (b % 5) * 0.04;
    // w and d are half extents about the centre, while h is the full height above y.
    const double w = 0.05 + (b % 7) * 0.04, h = 0.04 + (b % 4) * 0.05, d = 0.05 + (b % 6) * 0.035;
    const Color tone = kTones[b % 5];
    // The index is three bits: 1 for the +x side, 2 for the top, 4 for the +z side, so p[6] is the
    // top corner at -x and +z.
    const Point p[8] = { project(x - w, y, z - d), project(x + w, y, z - d), project(x - w, y + h, z - d),
      project(x + w, y + h, z - d), project(x - w, y, z + d), project(x + w, y, z + d), project(x - w, y + h, z + d),
      project(x + w, y + h, z + d) };
    // Neighbours in each row differ in one bit of the corner index, so they share an edge and the
    // four make a ring, not a crossed shape. The first row, 2, 3, 7, 6, is the top.
    static constexpr int kSides[6][4] = { { 2, 3, 7, 6 }, { 0, 1, 5, 4 }, { 4, 5, 7, 6 }, { 0, 1, 3, 2 }, { 1, 5, 7, 3 },
      { 0, 4, 6, 2 } };
    for (int f = 0; f < 6; ++f) {
      const float light = 0.34f + 0.11f * float(f);
      // The 0.001 steps keep one box's faces in table order; all six are drawn, whichever way they
      // face.
      faces.push_back({ depth(x, z) + f * 0.001,
          { { p[kSides[f][0]], p[kSides[f][1]], p[kSides[f][2]], p[kSides[f][3]] },
              Color { tone.r * light, tone.g * light, tone.b * light, 1 }, false } });
    }
  }
  // Smallest depth first means farthest first. Stability keeps faces of equal depth in the order
  // they were added, so the list comes out the same on each run.
  std::stable_sort(faces.begin(), faces.end(), [](const Deep& a, const Deep& b) { return a.depth < b.depth; });
  std::vector<BoardFace> out;
  for (const Deep& f : faces) out.push_back(f.face);
  return out;
}

Scene board_scene(const std::vector<BoardFace>& faces) {
  Scene scene;
  scene.fill(FillRule::NonZero, Affine::identity(), Color::rgba8(24, 26, 32), std::nullopt, Rect { 0, 0, 1080, 760 });
  for (const BoardFace& f : faces) {
    BezPath path;
    path.move_to(f.corners[0]);
    for (int i = 1; i < 4; ++i) path.line_to(f.corners[std::size_t(i)]);
    path.close_path();
    scene.fill(FillRule::NonZero, Affine::identity(), f.colour, std::nullopt, path);
    if (f.border) scene.stroke(Stroke { .width = 1 }, Affine::identity(), Color::rgba8(54, 51, 47), std::nullopt, path);
  }
  return scene;
}

// Argument: the band count.
void BM_RasteriseBoard(benchmark::State& state) {
  // The turn of 0.6 has to match the one in BM_PlainCairoBoard, or the two draw different faces.
  rasterise_in_bands(state, board_scene(board_faces(0.6)), static_cast<unsigned>(state.range(0)));
}
BENCHMARK(BM_RasteriseBoard)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The peer: plain Cairo filling and stroking the same faces, one path each, into one image.
void BM_PlainCairoBoard(benchmark::State& state) {
  const std::vector<BoardFace> faces = board_faces(0.6);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1080, 760);
  for (auto _ : state) {
    cairo_t* cr = begin_plain_frame(target);
    cairo_set_line_width(cr, 1);
    for (const BoardFace& f : faces) {
      cairo_move_to(cr, f.corners[0].x, f.corners[0].y);
      for (int i = 1; i < 4; ++i) cairo_line_to(cr, f.corners[std::size_t(i)].x, f.corners[std::size_t(i)].y);
      cairo_close_path(cr);
      cairo_set_source_rgba(cr, f.colour.r, f.colour.g, f.colour.b, f.colour.a);
      if (f.border) {
        // Keeps the path for the stroke that follows; a plain cairo_fill would clear it.
        cairo_fill_preserve(cr);
        rgb8(cr, 54, 51, 47);
        cairo_stroke(cr);
      } else {
        cairo_fill(cr);
      }
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
  }
  cairo_surface_destroy(target);
  state.counters["faces"] = double(faces.size());
}
BENCHMARK(BM_PlainCairoBoard)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A move's frame: the main screen with one board cell and one panel row changed, over memory
// that holds the frame before. The summaries of both scenes, the changed boxes and drawing
// only those boxes, beside the whole rasterisation of the same scene (BM_RasteriseMainScreen/15).
void redraw_changed_main_screen(benchmark::State& state, unsigned bands) {
  const Scene before = main_screen();
  Scene after = main_screen();
  // The centre of the cell in column 2, row 3: (50 + 196 + 45, 70 + 294 + 45) = (291, 409). Radius
  // 30 stays inside the 90-wide cell.
  after.fill(FillRule::NonZero, Affine::identity(), Color { 0.9f, 0.8f, 0.2f, 1 }, std::nullopt,
      Circle { { 50 + 2 * 98 + 45, 70 + 3 * 98 + 45 }, 30 });
  after.fill(FillRule::NonZero, Affine::identity(), Color { 0.3f, 0.9f, 0.4f, 1 }, std::nullopt,
      RoundedRect::create(Rect::from_origin_size({ 716, 56 + 5 * 34 }, { 148, 28 }), 6));
  Rasterizer r;
  r.set_bands(bands);
  const RenderParams params { Color { 0, 0, 0, 1 }, 1080, 760 };
  std::vector<std::uint8_t> memory(1080 * 760 * 4);
  (void)r.render_into(before, params, memory, 1080 * 4);
  std::vector<DrawSummary> was, is;
  (void)summarise_draws(before.encoding(), was);
  std::size_t boxes = 0;
  for (auto _ : state) {
    (void)summarise_draws(after.encoding(), is);
    // was stays the summary of the first scene, so each pass finds the same change and redraws the
    // same boxes, although memory already shows the second scene after the first pass.
    const std::vector<PixelBox> changed = changed_boxes(was, is, { 0, 0, 1080, 760 }, 4);
    boxes = changed.size();
    auto ok = r.render_region_into(after, params, memory, 1080 * 4, changed);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(memory.data());
  }
  state.counters["boxes"] = double(boxes);
}
void BM_RedrawChangedMainScreen(benchmark::State& state) { redraw_changed_main_screen(state, 1); }
BENCHMARK(BM_RedrawChangedMainScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// The same in bands (argument: how many), as the window's renderer draws a move's frame.
void BM_RedrawChangedMainScreenInBands(benchmark::State& state) {
  redraw_changed_main_screen(state, static_cast<unsigned>(state.range(0)));
}
BENCHMARK(BM_RedrawChangedMainScreenInBands)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The summaries alone, which the window's renderer makes on every frame before drawing it.
void BM_SummariseMainScreen(benchmark::State& state) {
  const Scene s = main_screen();
  std::vector<DrawSummary> out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(summarise_draws(s.encoding(), out));
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["draws"] = double(out.size());
}
BENCHMARK(BM_SummariseMainScreen)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Times building the scene from nothing in each pass, its destruction included. The font is not
// read again, since main_screen keeps it in a static.
void BM_EncodeMainScreen(benchmark::State& state) {
  for (auto _ : state) {
    Scene s = main_screen();
    benchmark::DoNotOptimize(s.encoding().path_data.data());
  }
}
BENCHMARK(BM_EncodeMainScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
