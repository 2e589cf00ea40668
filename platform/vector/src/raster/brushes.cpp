// Brushes and sources: a brush read from the draw data, set as Cairo's source (gradients that
// Cairo draws slowly or not at all painted per pixel first), the solid colours kept as sources of
// our own, and a stroke's style.
#include "raster/rasterizer_state.hpp"

namespace vector {

using namespace raster;

namespace raster {

// Reads one brush's words in the order they were written, and gives nullopt when the data runs
// short or the patch a brush needs is missing. Each case checks the number of words left before it
// reads any, so a failed check leaves the brush's words unread, though a patch may already have
// been taken.
std::optional<BrushDesc> decode_brush(Replay& r, BrushKind kind) {
  BrushDesc b;
  b.kind = kind;
  switch (kind) {
  case BrushKind::Solid:
    if (!r.has(4)) return std::nullopt;
    // The braces matter: a braced list is evaluated left to right, so the four reads land in r, g,
    // b, a order.
    b.solid = { r.f(), r.f(), r.f(), r.f() };
    return b;
  case BrushKind::Linear:
  case BrushKind::Radial:
  case BrushKind::Sweep: {
    // A radial brush has two circles of three numbers each, the others four numbers. With one word
    // for alpha and six for the transform, a radial brush needs 13 words and a linear or sweep
    // brush 11.
    const int n = kind == BrushKind::Radial ? 6 : 4;
    b.patch = r.next_patch(PatchKind::Ramp);
    // The range of stops is checked against the table here because set_source indexes color_stops
    // with it and does no check of its own.
    if (!b.patch || !r.has(7 + n) || b.patch->stops_end > r.e.resources.color_stops.size() ||
        b.patch->stops_begin > b.patch->stops_end) {
      return std::nullopt;
    }
    b.alpha = r.f();
    b.transform = r.affine();
    for (int i = 0; i < n; ++i) b.geom[i] = r.f();
    return b;
  }
  case BrushKind::Image: {
    b.patch = r.next_patch(PatchKind::Image);
    // Nine words: alpha, six for the transform, the extend and the quality.
    if (!b.patch || !r.has(9)) return std::nullopt;
    // Images are listed in the order of their patches.
    std::size_t index = 0;
    // Counts the image patches before this brush's own, which is the last one below r.patch. With
    // kinds Image, Ramp, Image and r.patch at 3, the loop looks at patches 0 and 1 and gives index
    // 1, the second image.
    for (std::size_t i = 0; i + 1 < r.patch; ++i) {
      index += r.e.resources.patches[i].kind == PatchKind::Image;
    }
    if (index >= r.e.resources.images.size()) return std::nullopt;
    b.image = r.e.resources.images[index].get();
    b.alpha = r.f();
    b.transform = r.affine();
    // Clamped before the cast, so a stored 7 becomes 2 here and 1 for the quality below.
    b.image_extend = static_cast<Extend>(std::min<std::uint32_t>(r.u(), 2));
    b.quality = static_cast<ImageQuality>(std::min<std::uint32_t>(r.u(), 1));
    return b;
  }
  }
  return std::nullopt;
}

cairo_extend_t cairo_extend(Extend e) {
  switch (e) {
  case Extend::Pad: return CAIRO_EXTEND_PAD;
  case Extend::Repeat: return CAIRO_EXTEND_REPEAT;
  case Extend::Reflect: return CAIRO_EXTEND_REFLECT;
  }
  return CAIRO_EXTEND_PAD;
}

// Cairo's operator for a blend mode, when it has one: any mix with source-over, or any
// composition with the normal mix.
std::optional<cairo_operator_t> cairo_op(BlendMode b) {
  if (b.compose == Compose::SrcOver) {
    switch (b.mix) {
    case Mix::Normal: return CAIRO_OPERATOR_OVER;
    case Mix::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case Mix::Screen: return CAIRO_OPERATOR_SCREEN;
    case Mix::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case Mix::Darken: return CAIRO_OPERATOR_DARKEN;
    case Mix::Lighten: return CAIRO_OPERATOR_LIGHTEN;
    case Mix::ColorDodge: return CAIRO_OPERATOR_COLOR_DODGE;
    case Mix::ColorBurn: return CAIRO_OPERATOR_COLOR_BURN;
    case Mix::HardLight: return CAIRO_OPERATOR_HARD_LIGHT;
    case Mix::SoftLight: return CAIRO_OPERATOR_SOFT_LIGHT;
    case Mix::Difference: return CAIRO_OPERATOR_DIFFERENCE;
    case Mix::Exclusion: return CAIRO_OPERATOR_EXCLUSION;
    case Mix::Hue: return CAIRO_OPERATOR_HSL_HUE;
    case Mix::Saturation: return CAIRO_OPERATOR_HSL_SATURATION;
    case Mix::Color: return CAIRO_OPERATOR_HSL_COLOR;
    case Mix::Luminosity: return CAIRO_OPERATOR_HSL_LUMINOSITY;
    }
  }
  // Reached with a mix other than normal as well, which then falls to nullopt: Multiply with SrcIn
  // has no single Cairo operator, while blend_layer can compute any such pair itself.
  if (b.mix == Mix::Normal) {
    switch (b.compose) {
    case Compose::Clear: return CAIRO_OPERATOR_CLEAR;
    case Compose::Copy: return CAIRO_OPERATOR_SOURCE;
    case Compose::Dest: return CAIRO_OPERATOR_DEST;
    case Compose::SrcOver: return CAIRO_OPERATOR_OVER;
    case Compose::DestOver: return CAIRO_OPERATOR_DEST_OVER;
    case Compose::SrcIn: return CAIRO_OPERATOR_IN;
    case Compose::DestIn: return CAIRO_OPERATOR_DEST_IN;
    case Compose::SrcOut: return CAIRO_OPERATOR_OUT;
    case Compose::DestOut: return CAIRO_OPERATOR_DEST_OUT;
    case Compose::SrcAtop: return CAIRO_OPERATOR_ATOP;
    case Compose::DestAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case Compose::Xor: return CAIRO_OPERATOR_XOR;
    case Compose::Plus:
    case Compose::PlusLighter: return CAIRO_OPERATOR_ADD;
    }
  }
  return std::nullopt;
}

// Alpha is clamped first and each clamped channel is multiplied by it, so no channel can exceed
// alpha. Red 0.5 at alpha 0.5 gives 0.25.
PremulF premul(Color c) {
  const float a = std::clamp(c.a, 0.0f, 1.0f);
  return { std::clamp(c.r, 0.0f, 1.0f) * a, std::clamp(c.g, 0.0f, 1.0f) * a, std::clamp(c.b, 0.0f, 1.0f) * a, a };
}

}  // namespace raster

// Makes the brush the context's source and returns whether there is anything to draw with it.
// Linear and sweep brushes leave their scratch image in `temp`; finish_source lets go of it once
// the drawing is done.
bool Rasterizer::Impl::set_source(Canvas& c, const BrushDesc& b, const Affine& shape_to_canvas, const Rect& device_box,
    SurfacePtr& temp) {
  cairo_t* cr = c.cr();
  temp.reset();
  switch (b.kind) {
  case BrushKind::Solid:
    set_solid_source(cr, b.solid.r, b.solid.g, b.solid.b, b.solid.a);
    return b.solid.a > 0;
  case BrushKind::Radial: {
    // Cairo's pattern matrix goes from user space to the pattern, the opposite way to the brush's
    // transform, so the transform has to be invertible.
    if (!invertible(b.transform)) return false;
    const PatternPtr p(cairo_pattern_create_radial(b.geom[0], b.geom[1], b.geom[2], b.geom[3], b.geom[4], b.geom[5]));
    for (std::uint32_t i = b.patch->stops_begin; i < b.patch->stops_end; ++i) {
      const ColorStop& s = resources_->color_stops[i];
      // The brush's alpha is folded into every stop, so the drawing call needs no alpha of its own
      // for a gradient.
      cairo_pattern_add_color_stop_rgba(p.get(), s.offset, s.color.r, s.color.g, s.color.b, s.color.a * b.alpha);
    }
    cairo_pattern_set_extend(p.get(), cairo_extend(b.patch->extend));
    const cairo_matrix_t m = raster::to_cairo(b.transform.inverse());
    cairo_pattern_set_matrix(p.get(), &m);
    // The context takes its own reference to the pattern, so `p` may release its one at the end of
    // the case.
    cairo_set_source(cr, p.get());
    return true;
  }
  case BrushKind::Linear:
  case BrushKind::Sweep: {
    // Painted per pixel into a scratch image over what the shape can touch: for linear ramps
    // this beats Cairo's gradient walker several times over, and Cairo has no sweep at all.
    // Laid out over the whole canvas, as a single pass lays it out, and painted only over the
    // rows this canvas holds.
    const Affine to_gradient = (shape_to_canvas * b.transform);
    // This transform goes from gradient space to the canvas, and painting needs its inverse to
    // find the gradient point under a pixel.
    if (!invertible(to_gradient)) return false;
    const Rect box = device_box.intersect({ 0, 0, double(c.fw), double(c.fh) });
    // Converting an infinite or NaN double to int is undefined, so such a box is refused before
    // the casts.
    if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1)) return false;
    const int x0 = int(std::floor(box.x0)), y0 = int(std::floor(box.y0));
    const int x1 = int(std::ceil(box.x1)), y1 = int(std::ceil(box.y1));
    // Rows are still those of the whole canvas here. With a box over rows 10 to 50 and a canvas
    // holding rows 32 to 64, rows0 is 32 and rows1 is 50: the scratch image gets 18 rows, and its
    // first is row 22 of the box.
    const int rows0 = std::max(y0, c.row0()), rows1 = std::min(y1, c.row0() + c.h);
    if (x1 <= x0 || rows1 <= rows0) return false;
    const int w = x1 - x0, h = rows1 - rows0;
    temp = make_image_surface(CAIRO_FORMAT_ARGB32, w, h);
    if (!temp) return false;
    cairo_surface_flush(temp.get());
    // Cairo gives the stride in bytes, PixelTarget wants it in pixels of four bytes.
    const raster::PixelTarget t { reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(temp.get())),
      cairo_image_surface_get_stride(temp.get()) / 4, w, h, rows0 - y0 };
    const std::span<const ColorStop> stops { resources_->color_stops.data() + b.patch->stops_begin,
      resources_->color_stops.data() + b.patch->stops_end };
    const raster::Ramp ramp = raster::build_ramp(stops, b.alpha);
    // The offset is y0, the top of the box, and not rows0: the target's row0 already accounts for
    // the rows skipped. A given pixel so has the same coordinates, and the same colour, whichever
    // band paints it.
    const Affine to_local = to_gradient.inverse() * Affine::translate(x0, y0);
    if (b.kind == BrushKind::Linear) {
      raster::paint_linear(t, 0, t.row0, w, t.row0 + h, to_local,
          LinearGradient { { b.geom[0], b.geom[1] }, { b.geom[2], b.geom[3] } }, b.patch->extend, ramp);
    } else {
      raster::paint_sweep(t, 0, t.row0, w, t.row0 + h, to_local,
          SweepGradient { { b.geom[0], b.geom[1] }, b.geom[2], b.geom[3] }, b.patch->extend, ramp);
    }
    cairo_surface_mark_dirty(temp.get());
    // A source surface is fixed in the user space current when it is set. The scratch image is
    // already in pixels, so it is set under the identity; under the shape's matrix it would be
    // transformed a second time. Its origin uses rows0, the first row it really holds.
    cairo_matrix_t keep;
    cairo_get_matrix(cr, &keep);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, temp.get(), x0 + c.fx - c.ox, rows0 + c.fy - c.oy);
    cairo_set_matrix(cr, &keep);
    return true;
  }
  case BrushKind::Image: {
    if (!b.image || !invertible(b.transform)) return false;
    cairo_surface_t* s = image_surface(*b.image);
    if (!s) return false;
    const PatternPtr p(cairo_pattern_create_for_surface(s));
    cairo_pattern_set_extend(p.get(), b.image_extend == Extend::Pad ? CAIRO_EXTEND_PAD : cairo_extend(b.image_extend));
    cairo_pattern_set_filter(p.get(), b.quality == ImageQuality::Nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    const cairo_matrix_t m = raster::to_cairo(b.transform.inverse());
    cairo_pattern_set_matrix(p.get(), &m);
    cairo_set_source(cr, p.get());
    // The alpha is not part of this pattern, unlike a gradient's. It has to reach the drawing
    // itself, as the alpha of paint_path does.
    return b.alpha > 0;
  }
  }
  return false;
}

// Draws the context's current path with its current source. Below full alpha the shape is drawn
// into a group first and the group is painted with the alpha, which leaves the group as the
// context's source in place of the caller's.
void Rasterizer::Impl::paint_path(cairo_t* cr, bool stroke, float alpha) {
  if (alpha >= 1.0f) {
    stroke ? cairo_stroke(cr) : cairo_fill(cr);
    return;
  }
  cairo_push_group(cr);
  stroke ? cairo_stroke(cr) : cairo_fill(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, alpha);
}

// The context holds a reference to the scratch surface through its source, so resetting `temp`
// alone would not free the pixels. Replacing the source first drops that reference.
void Rasterizer::Impl::finish_source(cairo_t* cr, SurfacePtr& temp) {
  set_solid_source(cr, 0, 0, 0, 0);
  temp.reset();
}

namespace {
// Enough for every colour of a busy screen; past it the sources are made again.
constexpr std::size_t MAX_SOLIDS = 1024;
}  // namespace

Rasterizer::Impl::Solid* Rasterizer::Impl::solid(float r, float g, float b, float a) {
  a = std::clamp(a, 0.0f, 1.0f);
  const SolidKey key { std::bit_cast<std::uint32_t>(r), std::bit_cast<std::uint32_t>(g), std::bit_cast<std::uint32_t>(b),
    std::bit_cast<std::uint32_t>(a) };
  auto it = solids.find(key);
  if (it == solids.end()) {
    raster::PatternPtr p(cairo_pattern_create_rgba(r, g, b, a));
    // A failed pattern is not stored, so the next call for this colour tries again.
    if (cairo_pattern_status(p.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Emptying the map is harmless to a context still using one of the patterns, since it holds
    // its own reference.
    if (solids.size() >= MAX_SOLIDS) solids.clear();
    it = solids.emplace(key, Solid { std::move(p) }).first;
  }
  return &it->second;
}

// Without a kept pattern the colour is set directly, so the source is replaced either way.
void Rasterizer::Impl::set_solid_source(cairo_t* cr, float r, float g, float b, float a) {
  if (const Solid* s = solid(r, g, b, a)) {
    cairo_set_source(cr, s->pattern.get());
  } else {
    cairo_set_source_rgba(cr, r, g, b, std::clamp(a, 0.0f, 1.0f));
  }
}

std::optional<std::uint32_t> Rasterizer::Impl::opaque_word(const Color& colour) {
  // Written this way round so that a NaN alpha is refused too.
  if (!(colour.a >= 1)) return std::nullopt;
  Solid* s = solid(colour.r, colour.g, colour.b, colour.a);
  if (s == nullptr) return std::nullopt;
  // The answer is kept beside the pattern, so each kept colour is asked for once, until the map is
  // emptied.
  if (!s->asked) {
    s->pixel = raster::opaque_pixel(s->pattern.get());
    s->asked = true;
  }
  return s->pixel;
}

// Returns false for a width of zero, below zero or NaN, before anything on the context has
// changed.
bool Rasterizer::Impl::set_stroke_style(cairo_t* cr, const Style& st, const std::vector<double>& dashes, double dash_offset) {
  const double width = style_line_width(st);
  if (!(width > 0)) return false;
  cairo_set_line_width(cr, width);
  // Indexed by the numeric value of the style's join and cap, so the order must follow those
  // enumerators.
  static constexpr cairo_line_join_t joins[] = { CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND };
  static constexpr cairo_line_cap_t caps[] = { CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_CAP_ROUND };
  cairo_set_line_join(cr, joins[int(style_join(st))]);
  // Cairo has one cap setting for both ends of a line; the start cap is used.
  cairo_set_line_cap(cr, caps[int(style_start_cap(st))]);
  cairo_set_miter_limit(cr, std::max(style_miter_limit(st), 1.0));
  // Cairo puts the context into an error state for a negative dash or a list of zeros, and later
  // drawing would be lost. Such a list is drawn as a solid line instead: { 0, 0 } is refused, { 4,
  // 0 } passes. The call with no dashes also clears a pattern left by an earlier stroke.
  const bool usable = !dashes.empty() &&
      std::all_of(dashes.begin(), dashes.end(), [](double d) { return d >= 0 && std::isfinite(d); }) &&
      std::any_of(dashes.begin(), dashes.end(), [](double d) { return d > 0; });
  cairo_set_dash(cr, usable ? dashes.data() : nullptr, usable ? int(dashes.size()) : 0, dash_offset);
  return true;
}

}  // namespace vector
