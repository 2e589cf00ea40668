#pragma once
// The rasteriser's state: the canvases (target and open layers), the readers of the draw data,
// and Rasterizer::Impl, the state of one rendering (one pass, or one band of a frame drawn in
// bands), whose steps live in the sibling files by concern:
//   rasterizer.cpp           the public face, and a frame's rendering in bands or in one pass
//   draw_loop.cpp            a band's or pass's rendering: base colour, the replay, the copy out
//   brushes.cpp              brushes and Cairo sources, solid colours, stroke styles
//   fills_without_cairo.cpp  opaque fills of whole-pixel rectangles and flat faces
//   layers.cpp               layers and clips
//   images.cpp               the converted-image cache
//   glyph_runs.cpp           glyph runs
//   band_cuts.cpp            whether a frame can be drawn in bands, and where they are cut
//   one_pass_rules.cpp       what keeps a band's pixels those of one pass
//   band_handoff.cpp         the bands handed to the workers and their results gathered
//   band_shared_draws.cpp    a band's use of the frame's shared draws
// Every Cairo object is held by an owning handle (cairo_handles.hpp).

#include <cairo.h>
#include <flat_map/flat_map.hpp>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "raster/band_cuts.hpp"
#include "raster/band_workers.hpp"
#include "raster/blur_rect.hpp"
#include "raster/cairo_handles.hpp"
#include "raster/compositing.hpp"
#include "raster/face_cache.hpp"
#include "raster/flat_fill.hpp"
#include "raster/path.hpp"
#include "raster/shared_draws.hpp"
#include "vector/rasterizer.hpp"

namespace vector::raster {

constexpr std::size_t MAX_FACES = 16;
constexpr std::size_t MAX_IMAGES = 256;

inline bool invertible(const Affine& a) {
  const double d = a.determinant();
  return d != 0 && std::isfinite(d) && std::isfinite(a.m[4]) && std::isfinite(a.m[5]);
}

// Largest stretch of the transform, to grow device-space bounds by a stroke's reach.
inline double stretch(const Affine& a) {
  return std::sqrt(a.m[0] * a.m[0] + a.m[1] * a.m[1] + a.m[2] * a.m[2] + a.m[3] * a.m[3]);
}

// The pixels of a canvas fw × fh that a stroke within `box` (its reach included) can touch: a
// pixel more on every side, cut to the canvas; bounds that are not finite reach its edges.
inline PixelBox stroke_pixels(const Rect& box, int fw, int fh) {
  const auto at = [](double v, double otherwise, int last) {
    return std::int32_t(std::clamp(std::isfinite(v) ? v : otherwise, 0.0, double(last)));
  };
  return { at(std::floor(box.x0) - 1, 0, fw), at(std::floor(box.y0) - 1, 0, fh), at(std::ceil(box.x1) + 1, fw, fw),
    at(std::ceil(box.y1) + 1, fh, fh) };
}

// One drawing surface: the target image or an open layer. When the target is drawn in bands,
// a canvas holds only the rows of its band: (ox, oy) and w × h are the pixels it holds, in
// target pixels, and (fx, fy) with fw × fh the canvas it is part of, the one a rendering in a
// single pass would make. Cairo draws with the held pixels' offset (whole pixels, which moves no
// edge); our own per-pixel code computes in the whole canvas's coordinates, so each pixel gets
// the very value of a single pass. Bands split rows only: ox == fx and w == fw.
struct Canvas {
  SurfacePtr surface {};
  ContextPtr context {};
  int ox { 0 };
  int oy { 0 };
  int w { 0 };
  int h { 0 };
  int fx { 0 };
  int fy { 0 };
  int fw { 0 };
  int fh { 0 };
  // Whether these pixels are the target's own (the target, or a window onto them), where a
  // rendering of a region leaves out the draws that cannot reach it.
  bool in_target { false };

  // Target to held pixels, for Cairo.
  [[nodiscard]] Affine base() const { return Affine::translate(-ox, -oy); }
  // Target to the whole canvas's pixels, for our own per-pixel code.
  [[nodiscard]] Affine full_base() const { return Affine::translate(-fx, -fy); }
  // The whole canvas's row held first.
  [[nodiscard]] int row0() const { return oy - fy; }
  [[nodiscard]] cairo_t* cr() const { return context.get(); }
  [[nodiscard]] cairo_surface_t* image() const { return surface.get(); }
  // The held pixels, addressed in the whole canvas's coordinates.
  [[nodiscard]] PixelTarget pixels() const {
    return { reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image())),
      cairo_image_surface_get_stride(image()) / 4, w, h, row0() };
  }
  void place(int x, int y, int width, int height) {
    ox = fx = x;
    oy = fy = y;
    w = fw = width;
    h = fh = height;
  }
  // Makes a context on `surface`; false when Cairo could not.
  [[nodiscard]] bool open() {
    if (!surface) return false;
    context.reset(cairo_create(surface.get()));
    return cairo_status(context.get()) == CAIRO_STATUS_SUCCESS;
  }
  void release() {
    context.reset();
    surface.reset();
  }
};

struct OpenLayer {
  // The layer's pixels when they are pooled memory; declared first so that the surface drawing
  // into them goes before they do.
  std::vector<std::uint32_t> memory;
  Canvas canvas;
  LayerKind kind { LayerKind::Normal };
  BlendMode blend;
  float alpha { 1 };
  std::vector<Seg> clip;
  Affine clip_transform;
  cairo_fill_rule_t clip_rule { CAIRO_FILL_RULE_WINDING };
  bool empty { false };
  // A plain clip to whole pixels: the canvas is a window onto its parent's own pixels, so the
  // drawing lands in place, clipped by the window's edges, and nothing is composited after.
  bool window { false };
};

struct BrushDesc {
  BrushKind kind { BrushKind::Solid };
  float alpha { 1 };
  Color solid;
  Affine transform;
  float geom[6] {};
  const Patch* patch { nullptr };
  const ImageData* image { nullptr };
  Extend image_extend { Extend::Pad };
  ImageQuality quality { ImageQuality::Bilinear };
};

// Walks the encoding's streams in step, as the replay rule in encoding.hpp states.
struct Replay {
  const Encoding& e;
  std::size_t pt { 0 }, pd { 0 }, dd { 0 }, patch { 0 };
  long xf { -1 }, st { -1 };

  bool read_path(std::vector<Seg>& segs) {
    segs.clear();
    while (pt < e.path_tags.size()) {
      const auto tag = static_cast<PathTag>(e.path_tags[pt++]);
      int words = 0;
      switch (tag) {
      case PathTag::PathEnd: return true;
      case PathTag::Transform:
        if (++xf >= long(e.transforms.size())) return false;
        continue;
      case PathTag::Style:
        if (++st >= long(e.styles.size())) return false;
        continue;
      case PathTag::MoveTo:
      case PathTag::LineTo: words = 2; break;
      case PathTag::QuadTo: words = 4; break;
      case PathTag::CubicTo: words = 6; break;
      case PathTag::Close: words = 0; break;
      default: return false;
      }
      if (pd + words > e.path_data.size()) return false;
      // Written in place: a segment built aside in small stores and then copied whole is read
      // back before those stores can be forwarded, a stall on every segment.
      Seg& s = segs.emplace_back();
      s.tag = tag;
      for (int i = 0; i < words; ++i) {
        s.p[i] = std::bit_cast<float>(e.path_data[pd++]);
      }
      for (int i = words; i < 6; ++i) s.p[i] = 0;
    }
    return false;
  }
  [[nodiscard]] Affine transform() const { return xf < 0 ? Affine::identity() : to_affine(e.transforms[xf]); }
  [[nodiscard]] Style style() const { return st < 0 ? Style {} : e.styles[st]; }
  [[nodiscard]] bool has(std::size_t n) const { return dd + n <= e.draw_data.size(); }
  float f() { return std::bit_cast<float>(e.draw_data[dd++]); }
  std::uint32_t u() { return e.draw_data[dd++]; }
  Affine affine() {
    Affine a;
    for (double& v : a.m) v = f();
    return a;
  }
  const Patch* next_patch(PatchKind k) {
    if (patch >= e.resources.patches.size() || e.resources.patches[patch].kind != k) return nullptr;
    return &e.resources.patches[patch++];
  }
};

// Rows a band's surface reaches past the band on either side. Cairo draws a stroke a little
// differently next to the edge of its surface; this many rows away the band's own pixels are
// those of one pass.
constexpr int BAND_MARGIN = 16;

// Whether a draw comes out the same in a band as in one pass, as the seeded band tests find for
// Cairo: fills on a surface that starts at another row do; strokes, which a band draws on a
// surface placed as one pass's (Rasterizer::Impl::open_stroke_canvas), do when they are of
// straight segments or of curves under no turn or scale, of a reach well inside the band margin;
// Cairo fits the sampling of radial gradients and images to the drawn extents, and strokes turned
// curves through the inverse of the whole matrix, so the band's offset moves their rounding. `run` is a glyph run draw's record (null
// when the scene has none for it); layers and blurred rectangles always come out the same.
[[nodiscard]] bool same_in_bands(DrawKind k, BrushKind brush, const std::vector<Seg>& segs, const Affine& xf,
    const Style& st, const GlyphRunRecord* run);

// Where a glyph run can put ink, in target pixels (vector/damage.hpp's summaries and the
// rasteriser's leaving out of runs that reach none of the pixels drawn share it); none when the
// bounds are not finite.
[[nodiscard]] std::optional<Rect> glyph_run_bounds(const Encoding& e, const GlyphRunRecord& run);

// Reads a brush of the given kind from the draw data; none when the data does not hold one.
[[nodiscard]] std::optional<BrushDesc> decode_brush(Replay& r, BrushKind kind);
[[nodiscard]] cairo_extend_t cairo_extend(Extend e);
// The Cairo operator of a blend mode, when Cairo has one.
[[nodiscard]] std::optional<cairo_operator_t> cairo_op(BlendMode b);
[[nodiscard]] PremulF premul(Color c);
// ARGB32 premultiplied copy of image data; null when the data is short or too large.
[[nodiscard]] SurfacePtr convert_image(const ImageData& img);

}  // namespace vector::raster

namespace vector {

struct Rasterizer::Impl {
  using Canvas = raster::Canvas;
  using OpenLayer = raster::OpenLayer;
  using BrushDesc = raster::BrushDesc;
  using Replay = raster::Replay;
  using SurfacePtr = raster::SurfacePtr;

  raster::FaceCache faces { raster::MAX_FACES };
  raster::RunMaskCache run_masks;
  struct ImageEntry {
    SurfacePtr surface {};
    bool used { false };
  };
  std::unordered_map<std::uint64_t, ImageEntry> images;
  std::vector<OpenLayer> layers;
  // Pixel memory of closed layers, for the next layers to open. A frame opens its layers again
  // at the same sizes, and fresh memory of that size is mapped and faulted in page by page.
  std::vector<std::vector<std::uint32_t>> spare_layers;
  Canvas root;
  // Solid sources by colour, made once each. Cairo hands out a fresh solid pattern from a pool
  // that every thread of the process shares, and takes it back, for each colour set; with bands
  // drawing at once on several threads that shared memory moves between cores on every draw.
  // A source of our own is only referenced. Emptied when it grows past MAX_SOLIDS (brushes.cpp).
  struct SolidKey {
    std::uint32_t r, g, b, a;
    friend bool operator==(const SolidKey&, const SolidKey&) = default;
  };
  // With each source, once asked for, the word Cairo writes for it where it covers a pixel
  // whole, when it is opaque: what a flat face is filled with (raster/flat_fill.hpp).
  struct Solid {
    raster::PatternPtr pattern;
    std::optional<std::uint32_t> pixel {};
    bool asked { false };
  };
  std::unordered_map<SolidKey, Solid, flat_map::SeededHash> solids;
  // The colour's entry (alpha clamped to [0, 1] as Cairo would), made when missing; null when
  // Cairo cannot make its pattern.
  Solid* solid(float r, float g, float b, float a);
  // Sets the colour as the context's source.
  void set_solid_source(cairo_t* cr, float r, float g, float b, float a);
  // Fills the current draw's outline (`segs`) on `c` under `m` without Cairo, when it is a
  // flat face of an opaque colour that raster::fill_flat takes; false when Cairo must fill it.
  // `full` maps the outline into c's whole canvas.
  bool fill_flat_face(Canvas& c, const Affine& m, const Affine& full, const Color& colour);
  // Fills the current draw's outline on `c` under `m` without Cairo when it is a rectangle of
  // whole pixels in an opaque colour: Cairo writes the colour's word into each of them.
  bool fill_pixel_rect(Canvas& c, const Affine& m, const Color& colour);
  // The word Cairo writes for an opaque colour where it covers a pixel whole; none for a colour
  // that is not opaque.
  std::optional<std::uint32_t> opaque_word(const Color& colour);
  std::vector<raster::Seg> segs;

  // Where a band draws a stroke. Cairo's pixels of a stroke move with where the stroke lies on
  // its surface (a whole-pixel move of both changes them) and with where the surface ends if the
  // stroke passes its edge, so a band strokes on a surface of its own the size of the whole
  // canvas, as one pass's, holding the band's pixels of the stroke's box; the band's rows of that
  // box are copied back after. The memory is kept across frames and never cleared: Cairo draws
  // only inside the stroke's box, so the pages of the rest are never even touched.
  std::unique_ptr<std::uint32_t[]> stroke_memory;
  std::size_t stroke_words { 0 };
  Canvas stroke_canvas;  // on stroke_memory, for the canvas size it was last made for
  // A band's own pixels and the boxes it writes, when a frame is drawn in bands. The memory is
  // the whole frame's size, the band's rows where they lie in the frame; it is never cleared,
  // so the pages of the rows no band of this Impl draws are never even touched. Declared before
  // the in-place surface over it, so that surface goes first.
  std::unique_ptr<std::uint32_t[]> band_memory;
  std::size_t band_words { 0 };
  std::uint32_t* band_frame { nullptr };  // band_memory while a band is drawn
  std::size_t band_frame_width { 0 };
  std::vector<PixelBox> band_boxes;
  // The target's own pixels (the band's, and windows onto them) need no copy: a band keeps them
  // where they lie in the whole frame (band_memory), so a stroke on them is drawn in place on a
  // surface over the whole canvas there, clipped to the band's rows, which Cairo then leaves as
  // one pass leaves them.
  Canvas in_place_canvas;
  const std::uint32_t* in_place_origin { nullptr };  // where in_place_canvas's surface starts
  struct StrokeBox {
    int x0 { 0 }, x1 { 0 }, y0 { 0 }, y1 { 0 };  // pixels of the whole canvas
    bool in_place { false };
  };
  // The canvas to stroke on for a stroke on `c` that can reach `box` (pixels of c's whole
  // canvas), holding c's pixels there, and the pixels to copy back; null when `c` itself gives
  // the stroke the pixels of one pass.
  Canvas* open_stroke_canvas(const Canvas& c, const Rect& box, StrokeBox& out);
  // Copies the band's rows of the stroke's box back into `c`, unless it was drawn in place.
  void close_stroke_canvas(Canvas& c, const StrokeBox& box);

  // A rendering needs right only the target's pixels inside these boxes (target pixels): its
  // band, or the parts of a region in it. A draw on the target that reaches none of them is
  // left out.
  bool limited { false };
  std::vector<PixelBox> limits;

  // Draws a rendering over the frame's rows rows0 ≤ y < rows1, which `drawn` holds
  // `drawn_row` bytes apart: the pixels inside `written` (boxes within those rows) are filled
  // with the base colour, drawn, and copied into `out` (the whole frame's memory) in the asked
  // byte order. A box inside `painted`, the pixels the scene's first draw sets whatever they held,
  // is not filled first. MalformedScene or OutOfMemory on failure.
  [[nodiscard]] tl::expected<void, RenderError> render_band(const Encoding& e, const RenderParams& params,
      std::uint8_t* drawn, std::uint32_t drawn_row, int rows0, int rows1, std::uint8_t* out, std::uint32_t out_row,
      const std::vector<PixelBox>& written, std::optional<PixelBox> painted);
  // Scratch for cutting a frame into bands of even cost.
  raster::BandCosts band_costs;
  // Whether this draws one band of several, and whether it met a draw that comes out
  // differently on a surface that starts at another row.
  bool banded { false };
  bool offset_sensitive { false };
  // The target rows this rendering keeps (a band's own, without its margins). No draw reads a
  // pixel of the target other than the one it writes: Cairo composes each pixel from itself and
  // the source, layers are composited back pixel for pixel at whole-pixel offsets, and our own
  // per-pixel code (flat faces, blurred rectangles, layer blends, glyph masks) reads only the
  // pixel it writes. So a draw of our own on the target need not write the margin rows, which
  // only Cairo's strokes need.
  int keep0 { 0 };
  int keep1 { INT_MAX };
  // The rows of `c`'s whole canvas this rendering keeps, of those `c` holds: all of a layer's,
  // which are composited wherever the layer lies.
  [[nodiscard]] std::pair<int, int> kept_rows(const Canvas& c) const {
    const int held0 = c.row0(), held1 = c.row0() + c.h;
    if (!c.in_target) return { held0, held1 };
    const int a = std::clamp(keep0 - c.fy, held0, held1), b = std::clamp(keep1 == INT_MAX ? held1 : keep1 - c.fy, a, held1);
    return { a, b };
  }
  // c's held pixels narrowed to the rows kept, for our own per-pixel code.
  [[nodiscard]] raster::PixelTarget kept_pixels(const Canvas& c) const {
    raster::PixelTarget t = c.pixels();
    const auto [from, to] = kept_rows(c);
    t.pixels += std::ptrdiff_t(from - t.row0) * t.stride;
    t.height = to - from;
    t.row0 = from;
    return t;
  }
  // The frame's table of draws worked out once for every band, while bands are drawn; null in
  // one pass. The coverage this band works out for it lies in `arena`.
  raster::SharedDraws* shared { nullptr };
  raster::Arena arena;
  // Publishes the coverage of the current draw, a face on `c`, as one pass works it out, and
  // blends this band's rows of it, or blends what another band published; false when the band
  // must draw the face itself (raster::fill_flat refused it for the whole canvas, or the band
  // working it out did not finish in time).
  bool shared_face(Canvas& c, const Affine& full, std::uint32_t word);
  // The same for the current draw, an opaque stroke on the target's pixels (the target, or a window
  // onto them) that can reach `box`: Cairo strokes it on a surface placed as one pass's, as large
  // as the whole canvas, and its coverage is read back.
  bool shared_stroke(Canvas& c, const Rect& box, const Affine& xf, const Style& st, const std::vector<double>& dashes,
      double dash_offset, const Color& colour);
  // The whole canvas of `c` to stroke on (stroke_canvas, made for its size when it is not),
  // placed as one pass's; null when Cairo cannot make it.
  Canvas* whole_stroke_canvas(const Canvas& c);
  // The same in A8, where a shared stroke's coverage is worked out: never cleared, as
  // stroke_memory is not.
  std::unique_ptr<std::uint8_t[]> coverage_memory;
  std::size_t coverage_bytes { 0 };
  Canvas coverage_canvas;
  Canvas* whole_coverage_canvas(const Canvas& c);
  // Sets the stroke's style on `cr`; false for a stroke of no width, which draws nothing.
  static bool set_stroke_style(cairo_t* cr, const Style& st, const std::vector<double>& dashes, double dash_offset);

  // Whether drawing inside `box` (pixels of `c`'s whole canvas) can change a pixel this
  // rendering may write: on the target, one inside `limits`; on a layer, one the layer holds.
  [[nodiscard]] bool reaches(const Canvas& c, const Rect& box) const;
  Canvas& top() { return layers.empty() ? root : layers.back().canvas; }
  [[nodiscard]] bool drawing_discarded() const { return !layers.empty() && layers.back().empty; }

  // A colour glyph bitmap placed in run space. It holds a reference of its own: a later glyph
  // of the same run can empty the face cache, which releases the cache's.
  struct Bitmap {
    SurfacePtr s;
    Affine at;
  };

  const Resources* resources_ { nullptr };  // of the scene being replayed
  const Encoding* encoding_ { nullptr };    // the scene being replayed ...
  std::size_t draw_index_ { 0 };            // ... and the draw tag being replayed

  // The image's ARGB32 copy from the cache, made when missing; null when it cannot be made.
  cairo_surface_t* image_surface(const ImageData& img);

  // Sets the brush as the context's source; the context's matrix must already be the shape's.
  // `shape_to_canvas` maps the shape into the whole canvas's pixels and `device_box` bounds
  // what will be painted there, for brushes computed per pixel.
  // `temp` receives a scratch surface the source paints from, if any; false when nothing
  // should be painted.
  bool set_source(Canvas& c, const BrushDesc& b, const Affine& shape_to_canvas, const Rect& device_box,
      SurfacePtr& temp);

  // Paints the current path with the current source, honouring a brush alpha Cairo's gradient
  // stops could not carry (images).
  static void paint_path(cairo_t* cr, bool stroke, float alpha);

  // Drops the source (and with it any scratch surface it painted from).
  void finish_source(cairo_t* cr, SurfacePtr& temp);

  bool draw_shape(Replay& r, bool stroke, BrushKind kind);

  bool begin_layer(Replay& r, LayerKind kind);

  // A transparent w × h ARGB32 canvas on pooled memory, placed at (x0, y0); false when Cairo
  // cannot draw on it.
  bool open_layer_canvas(OpenLayer& layer, int x0, int y0, int w, int h);

  // Whether the layer opened by the current draw tag holds no layer of its own: a window
  // canvas draws on its parent's pixels, where a nested blend or mask would find another
  // backdrop than the transparent layer it was made for.
  [[nodiscard]] bool no_layer_inside() const;

  // Coverage of the layer's clip over the layer's pixels; null when Cairo cannot make it.
  static SurfacePtr clip_mask(const OpenLayer& l);

  void end_layer();

  bool blur_rect(Replay& r);

  bool glyph_run(Replay& r, BrushKind kind);

  // `m` maps run space into the whole canvas.
  void draw_glyph_masks(Canvas& c, const Resources& res, const GlyphRunRecord& run, raster::FaceCache::Face& face,
      const Affine& m, const Affine& glyph_xf, const raster::PremulF& color);

  // Colour bitmaps keep their own colours; only the brush's opacity applies.
  void draw_bitmaps(cairo_t* cr, const std::vector<Bitmap>& bitmaps, const Affine& run_transform,
      const Affine& base, float alpha);

  bool replay(const Encoding& e);
};

// The other bands' state and the workers that draw them, for a Rasterizer that draws in bands.
struct Rasterizer::Bands {
  std::vector<std::unique_ptr<Impl>> others;  // bands 1 … n − 1
  raster::BandWorkers workers;
  raster::SharedDraws shared;  // the frame's draws worked out once for every band
  explicit Bands(unsigned n);

  // How a frame drawn in bands came out.
  enum class Outcome : std::uint8_t {
    Drawn,
    // A band met a draw that its offset would change: the frame must be drawn again in one
    // pass, over what the bands wrote.
    DrawAgainInOnePass,
  };
  // Draws a frame in `n` bands at once, band i over the rows cuts[i] ≤ y < cuts[i + 1], on
  // `first` (the calling thread's state) and `others`, each band writing its pixels inside
  // `written` into `out` (the whole frame's memory, rows `out_row` bytes apart); `painted` as for
  // Impl::render_band. MalformedScene or OutOfMemory when a band failed, short memory told first.
  [[nodiscard]] tl::expected<Outcome, RenderError> draw(Impl& first, const Encoding& e, const RenderParams& params,
      const std::vector<PixelBox>& written, std::optional<PixelBox> painted, std::uint8_t* out, std::uint32_t out_row,
      unsigned n, const std::array<int, MAX_BANDS + 1>& cuts);
};

}  // namespace vector
