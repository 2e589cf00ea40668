// The CPU rasteriser: brushes, shapes, blurred rectangles and the replay loop; layers, images
// and glyph runs are in their sibling files.
#include "raster/rasterizer_state.hpp"

#include <array>
#include <cmath>
#include <functional>

#include "raster/band_workers.hpp"
#include "vector/damage.hpp"

namespace vector {

using namespace raster;

std::string_view message(RenderError e) {
  switch (e) {
  case RenderError::InvalidSize: return "invalid target size";
  case RenderError::OutOfMemory: return "out of memory for the target image";
  case RenderError::MalformedScene: return "malformed scene encoding";
  }
  return "unknown error";
}

namespace raster {

std::optional<BrushDesc> decode_brush(Replay& r, BrushKind kind) {
  BrushDesc b;
  b.kind = kind;
  switch (kind) {
  case BrushKind::Solid:
    if (!r.has(4)) return std::nullopt;
    b.solid = { r.f(), r.f(), r.f(), r.f() };
    return b;
  case BrushKind::Linear:
  case BrushKind::Radial:
  case BrushKind::Sweep: {
    const int n = kind == BrushKind::Radial ? 6 : 4;
    b.patch = r.next_patch(PatchKind::Ramp);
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
    if (!b.patch || !r.has(9)) return std::nullopt;
    // Images are listed in the order of their patches.
    std::size_t index = 0;
    for (std::size_t i = 0; i + 1 < r.patch; ++i) {
      index += r.e.resources.patches[i].kind == PatchKind::Image;
    }
    if (index >= r.e.resources.images.size()) return std::nullopt;
    b.image = r.e.resources.images[index].get();
    b.alpha = r.f();
    b.transform = r.affine();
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

PremulF premul(Color c) {
  const float a = std::clamp(c.a, 0.0f, 1.0f);
  return { std::clamp(c.r, 0.0f, 1.0f) * a, std::clamp(c.g, 0.0f, 1.0f) * a, std::clamp(c.b, 0.0f, 1.0f) * a, a };
}

}  // namespace raster

bool Rasterizer::Impl::set_source(Canvas& c, const BrushDesc& b, const Affine& shape_to_canvas, const Rect& device_box,
    SurfacePtr& temp) {
  cairo_t* cr = c.cr();
  temp.reset();
  switch (b.kind) {
  case BrushKind::Solid:
    set_solid_source(cr, b.solid.r, b.solid.g, b.solid.b, b.solid.a);
    return b.solid.a > 0;
  case BrushKind::Radial: {
    if (!invertible(b.transform)) return false;
    const PatternPtr p(cairo_pattern_create_radial(b.geom[0], b.geom[1], b.geom[2], b.geom[3], b.geom[4], b.geom[5]));
    for (std::uint32_t i = b.patch->stops_begin; i < b.patch->stops_end; ++i) {
      const ColorStop& s = resources_->color_stops[i];
      cairo_pattern_add_color_stop_rgba(p.get(), s.offset, s.color.r, s.color.g, s.color.b, s.color.a * b.alpha);
    }
    cairo_pattern_set_extend(p.get(), cairo_extend(b.patch->extend));
    const cairo_matrix_t m = raster::to_cairo(b.transform.inverse());
    cairo_pattern_set_matrix(p.get(), &m);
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
    if (!invertible(to_gradient)) return false;
    const Rect box = device_box.intersect({ 0, 0, double(c.fw), double(c.fh) });
    if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1)) return false;
    const int x0 = int(std::floor(box.x0)), y0 = int(std::floor(box.y0));
    const int x1 = int(std::ceil(box.x1)), y1 = int(std::ceil(box.y1));
    const int rows0 = std::max(y0, c.row0()), rows1 = std::min(y1, c.row0() + c.h);
    if (x1 <= x0 || rows1 <= rows0) return false;
    const int w = x1 - x0, h = rows1 - rows0;
    temp = make_image_surface(CAIRO_FORMAT_ARGB32, w, h);
    if (!temp) return false;
    cairo_surface_flush(temp.get());
    const raster::PixelTarget t { reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(temp.get())),
      cairo_image_surface_get_stride(temp.get()) / 4, w, h, rows0 - y0 };
    const std::span<const ColorStop> stops { resources_->color_stops.data() + b.patch->stops_begin,
      resources_->color_stops.data() + b.patch->stops_end };
    const raster::Ramp ramp = raster::build_ramp(stops, b.alpha);
    const Affine to_local = to_gradient.inverse() * Affine::translate(x0, y0);
    if (b.kind == BrushKind::Linear) {
      raster::paint_linear(t, 0, t.row0, w, t.row0 + h, to_local,
          LinearGradient { { b.geom[0], b.geom[1] }, { b.geom[2], b.geom[3] } }, b.patch->extend, ramp);
    } else {
      raster::paint_sweep(t, 0, t.row0, w, t.row0 + h, to_local,
          SweepGradient { { b.geom[0], b.geom[1] }, b.geom[2], b.geom[3] }, b.patch->extend, ramp);
    }
    cairo_surface_mark_dirty(temp.get());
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
    return b.alpha > 0;
  }
  }
  return false;
}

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

void Rasterizer::Impl::finish_source(cairo_t* cr, SurfacePtr& temp) {
  set_solid_source(cr, 0, 0, 0, 0);
  temp.reset();
}

namespace {
// Enough for every colour of a busy screen; past it the sources are made again.
constexpr std::size_t kMaxSolids = 1024;
}  // namespace

Rasterizer::Impl::Solid* Rasterizer::Impl::solid(float r, float g, float b, float a) {
  a = std::clamp(a, 0.0f, 1.0f);
  const SolidKey key { std::bit_cast<std::uint32_t>(r), std::bit_cast<std::uint32_t>(g), std::bit_cast<std::uint32_t>(b),
    std::bit_cast<std::uint32_t>(a) };
  auto it = solids.find(key);
  if (it == solids.end()) {
    raster::PatternPtr p(cairo_pattern_create_rgba(r, g, b, a));
    if (cairo_pattern_status(p.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    if (solids.size() >= kMaxSolids) solids.clear();
    it = solids.emplace(key, Solid { std::move(p) }).first;
  }
  return &it->second;
}

void Rasterizer::Impl::set_solid_source(cairo_t* cr, float r, float g, float b, float a) {
  if (const Solid* s = solid(r, g, b, a)) {
    cairo_set_source(cr, s->pattern.get());
  } else {
    cairo_set_source_rgba(cr, r, g, b, std::clamp(a, 0.0f, 1.0f));
  }
}

std::optional<std::uint32_t> Rasterizer::Impl::opaque_word(const Color& colour) {
  if (!(colour.a >= 1)) return std::nullopt;
  Solid* s = solid(colour.r, colour.g, colour.b, colour.a);
  if (s == nullptr) return std::nullopt;
  if (!s->asked) {
    s->pixel = raster::opaque_pixel(s->pattern.get());
    s->asked = true;
  }
  return s->pixel;
}

bool Rasterizer::Impl::fill_pixel_rect(Canvas& c, const Affine& m, const Color& colour) {
  const std::optional<Rect> rect = raster::pixel_rect(segs, m);
  if (!rect) return false;
  const std::optional<std::uint32_t> word = opaque_word(colour);
  if (!word) return false;
  cairo_surface_t* image = c.image();
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image));
  if (data == nullptr) return false;
  const std::size_t stride = std::size_t(cairo_image_surface_get_stride(image) / 4);
  const auto at = [](double v, int last) { return int(std::clamp(v, 0.0, double(last))); };
  const PixelBox held { at(rect->x0, w), at(rect->y0, h), at(rect->x1, w), at(rect->y1, h) };
  cairo_surface_flush(image);
  const auto fill = [&](const PixelBox& b) {
    if (b.empty()) return;
    for (int y = b.y0; y < b.y1; ++y) std::fill_n(data + std::size_t(y) * stride + std::size_t(b.x0), b.x1 - b.x0, *word);
  };
  if (limited && c.in_target) {
    // Pixels of the target outside the rendering's boxes are never kept, and no draw reads them
    // into the boxes: the fill is written inside the boxes only.
    for (const PixelBox& b : limits) fill(held.intersect({ b.x0 - c.ox, b.y0 - c.oy, b.x1 - c.ox, b.y1 - c.oy }));
  } else {
    fill(held);
  }
  cairo_surface_mark_dirty(image);
  return true;
}

bool Rasterizer::Impl::fill_flat_face(Canvas& c, const Affine& m, const Affine& full, const Color& colour) {
  // Only a move: Cairo's matrix then adds it to each corner and nothing else.
  if (m.m[0] != 1 || m.m[1] != 0 || m.m[2] != 0 || m.m[3] != 1) return false;
  const std::optional<std::uint32_t> word = opaque_word(colour);
  if (!word) return false;
  cairo_surface_t* image = c.image();
  cairo_surface_flush(image);
  if (shared != nullptr && c.in_target && shared_face(c, full, *word)) {
    cairo_surface_mark_dirty(image);
    return true;
  }
  // A band holds some rows of its canvas: a face past them is still the whole canvas's, and the
  // rows it is drawn in are those of one pass; it is worked out only over the rows kept.
  const auto [keep_from, keep_to] = kept_rows(c);
  const int stride = cairo_image_surface_get_stride(image) / 4;
  auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image));
  if (data == nullptr) return false;
  if (keep_to <= keep_from) return true;  // it reaches only rows that are not kept
  const int skipped = keep_from - c.row0();
  const raster::FlatTarget target { data + std::ptrdiff_t(skipped) * stride, stride, cairo_image_surface_get_width(image),
    keep_to - keep_from, keep_from, std::max(0, c.fh - keep_to) };
  if (!raster::fill_flat(target, segs, m.m[4], m.m[5] - skipped, *word)) return false;
  cairo_surface_mark_dirty(image);
  return true;
}

namespace {

// The pixels of a canvas fw × fh that a stroke within `box` (its reach included) can touch: a
// pixel more on every side, cut to the canvas; bounds that are not finite reach its edges.
PixelBox stroke_pixels(const Rect& box, int fw, int fh) {
  const auto at = [](double v, double otherwise, int last) {
    return std::int32_t(std::clamp(std::isfinite(v) ? v : otherwise, 0.0, double(last)));
  };
  return { at(std::floor(box.x0) - 1, 0, fw), at(std::floor(box.y0) - 1, 0, fh), at(std::ceil(box.x1) + 1, fw, fw),
    at(std::ceil(box.y1) + 1, fh, fh) };
}

}  // namespace

bool Rasterizer::Impl::shared_face(Canvas& c, const Affine& full, std::uint32_t word) {
  raster::SharedDraw& d = (*shared)[draw_index_];
  // A face takes a microsecond or two to work out.
  const raster::Shared state = raster::take_or_wait(d, std::chrono::microseconds(8), [&] {
    // Worked out over the whole canvas, as one pass does; this band's rows are then blended as
    // every other band's are.
    raster::FlatFace face;
    const raster::FlatTarget whole { nullptr, 0, c.fw, c.fh, 0, 0 };
    if (!raster::flat_coverage(whole, segs, full.m[4], full.m[5], face)) return false;
    const std::size_t row_bytes = sizeof(raster::FlatRow) * std::size_t(face.rows);
    auto* rows = static_cast<raster::FlatRow*>(arena.take(row_bytes + std::size_t(face.rows) * std::size_t(face.width)));
    if (rows == nullptr) return false;
    std::copy_n(face.row, face.rows, rows);
    auto* varying = reinterpret_cast<std::uint8_t*>(rows) + row_bytes;
    std::copy_n(face.varying, std::size_t(face.rows) * std::size_t(face.width), varying);
    face.row = rows;
    face.varying = varying;
    d.made(false, c.fx, c.fy, c.fw, c.fh, word);
    d.face = face;
    return true;
  });
  if (!d.usable(state, false, c.fx, c.fy, c.fw, c.fh, word)) return false;
  const auto [from, to] = kept_rows(c);
  cairo_surface_t* image = c.image();
  const raster::FlatTarget held { reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image)),
    cairo_image_surface_get_stride(image) / 4, c.w, c.h, c.row0(), 0 };
  raster::blend_flat(held, d.face, word, from, to);
  return true;
}

bool Rasterizer::Impl::set_stroke_style(cairo_t* cr, const Style& st, const std::vector<double>& dashes, double dash_offset) {
  const double width = style_line_width(st);
  if (!(width > 0)) return false;
  cairo_set_line_width(cr, width);
  static constexpr cairo_line_join_t joins[] = { CAIRO_LINE_JOIN_BEVEL, CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND };
  static constexpr cairo_line_cap_t caps[] = { CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_CAP_ROUND };
  cairo_set_line_join(cr, joins[int(style_join(st))]);
  cairo_set_line_cap(cr, caps[int(style_start_cap(st))]);
  cairo_set_miter_limit(cr, std::max(style_miter_limit(st), 1.0));
  const bool usable = !dashes.empty() &&
      std::all_of(dashes.begin(), dashes.end(), [](double d) { return d >= 0 && std::isfinite(d); }) &&
      std::any_of(dashes.begin(), dashes.end(), [](double d) { return d > 0; });
  cairo_set_dash(cr, usable ? dashes.data() : nullptr, usable ? int(dashes.size()) : 0, dash_offset);
  return true;
}

bool Rasterizer::Impl::shared_stroke(Canvas& c, const Rect& box, const Affine& xf, const Style& st,
    const std::vector<double>& dashes, double dash_offset, const Color& colour) {
  const std::optional<std::uint32_t> opaque = opaque_word(colour);
  if (!opaque) return false;
  const std::uint32_t word = *opaque;
  raster::SharedDraw& d = (*shared)[draw_index_];
  // Cairo takes some ten microseconds for a small outline.
  const raster::Shared state = raster::take_or_wait(d, std::chrono::microseconds(30), [&] {
    // Stroked from nothing on an A8 surface placed as one pass's, without a clip, so Cairo's
    // limits are one pass's: each byte is then the coverage Cairo blends the opaque colour with
    // on the target (the alpha its stroke on transparent ARGB32 pixels leaves, as the tests hold
    // both to Cairo's own stroke).
    const PixelBox px = stroke_pixels(box, c.fw, c.fh);
    Canvas* on = !px.empty() ? whole_coverage_canvas(c) : nullptr;
    if (on == nullptr) return false;
    const std::size_t w = std::size_t(px.x1 - px.x0);
    auto* coverage = static_cast<std::uint8_t*>(arena.take(w * std::size_t(px.y1 - px.y0)));
    if (coverage == nullptr) return false;
    std::uint8_t* memory = coverage_memory.get();
    const std::size_t stride = std::size_t(cairo_image_surface_get_stride(on->image()));
    for (int y = px.y0; y < px.y1; ++y) std::fill_n(memory + std::size_t(y) * stride + std::size_t(px.x0), w, std::uint8_t { 0 });
    cairo_surface_mark_dirty(on->image());
    cairo_t* cr = on->cr();
    const cairo_matrix_t cm = raster::to_cairo(on->base() * xf);
    cairo_set_matrix(cr, &cm);
    set_solid_source(cr, colour.r, colour.g, colour.b, colour.a);
    if (raster::emit_path(cr, segs) && set_stroke_style(cr, st, dashes, dash_offset)) cairo_stroke(cr);
    cairo_new_path(cr);
    cairo_surface_flush(on->image());
    for (int y = px.y0; y < px.y1; ++y) {
      std::copy_n(memory + std::size_t(y) * stride + std::size_t(px.x0), w, coverage + std::size_t(y - px.y0) * w);
    }
    d.made(true, c.fx, c.fy, c.fw, c.fh, word);
    d.x0 = px.x0;
    d.y0 = px.y0;
    d.x1 = px.x1;
    d.y1 = px.y1;
    d.coverage = coverage;
    return true;
  });
  if (!d.usable(state, true, c.fx, c.fy, c.fw, c.fh, word)) return false;
  const auto [from, to] = kept_rows(c);
  const int y0 = std::max(d.y0, from), y1 = std::min(d.y1, to);
  cairo_surface_flush(c.image());
  const PixelTarget px = c.pixels();
  const int w = d.x1 - d.x0;
  for (int y = y0; y < y1; ++y) {
    raster::blend_coverage(px.row(y) + d.x0, d.coverage + std::size_t(y - d.y0) * std::size_t(w), w, word);
  }
  cairo_surface_mark_dirty(c.image());
  return true;
}

bool Rasterizer::Impl::draw_shape(Replay& r, bool stroke, BrushKind kind) {
  const Affine xf = r.transform();
  const Style st = r.style();
  std::vector<double> dashes;
  double dash_offset = 0;
  if (stroke) {
    if (!r.has(2)) return false;
    const std::uint32_t n = r.u();
    dash_offset = r.f();
    if (!r.has(n)) return false;
    dashes.resize(n);
    for (auto& d : dashes) d = r.f();
  }
  const auto brush = decode_brush(r, kind);
  if (!brush) return false;
  if (drawing_discarded() || segs.empty()) return true;
  Canvas& c = top();
  const Affine m = c.base() * xf;
  if (!invertible(m)) return true;
  const Affine full = c.full_base() * xf;
  Rect box = raster::segs_bounds(segs, full);
  if (stroke) {
    // Square caps reach w / 2 · √2 past an end, whatever the miter limit.
    const double reach = style_line_width(st) / 2 * std::max(style_miter_limit(st), 1.5) * stretch(full) + 2;
    box = { box.x0 - reach, box.y0 - reach, box.x1 + reach, box.y1 + reach };
  }
  if (!reaches(c, box)) return true;
  // A rectangle of whole pixels in an opaque colour (the screen's background among them) and a
  // flat face in one (the board's hundreds of them) are filled without Cairo's fixed cost per
  // fill, to the same pixels.
  if (!stroke && kind == BrushKind::Solid && fill_pixel_rect(c, m, brush->solid)) return true;
  if (!stroke && kind == BrushKind::Solid && fill_flat_face(c, m, full, brush->solid)) return true;
  // An opaque stroke on the target's own pixels (the target, or a window onto them) is stroked
  // once for every band of the frame.
  if (stroke && kind == BrushKind::Solid && shared != nullptr && c.in_target) {
    if (shared_stroke(c, box, xf, st, dashes, dash_offset, brush->solid)) return true;
  }
  StrokeBox aside;
  Canvas* const aside_canvas = stroke ? open_stroke_canvas(c, box, aside) : nullptr;
  const bool set_aside = aside_canvas != nullptr;
  Canvas& on = set_aside ? *aside_canvas : c;
  cairo_t* cr = on.cr();
  const cairo_matrix_t cm = raster::to_cairo(on.base() * xf);
  cairo_set_matrix(cr, &cm);
  SurfacePtr temp;
  if (!set_source(on, *brush, full, box, temp)) {
    finish_source(cr, temp);
    if (set_aside) close_stroke_canvas(c, aside);
    return true;
  }
  if (raster::emit_path(cr, segs)) {
    if (stroke) {
      if (set_stroke_style(cr, st, dashes, dash_offset)) {
        paint_path(cr, true, brush->kind == BrushKind::Image ? brush->alpha : 1.0f);
      }
    } else {
      cairo_set_fill_rule(cr, style_fill_rule(st) == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      paint_path(cr, false, brush->kind == BrushKind::Image ? brush->alpha : 1.0f);
    }
  }
  cairo_new_path(cr);
  // A solid source holds nothing, and every paint sets its own: dropping it would only make
  // and free another pattern.
  if (brush->kind != BrushKind::Solid) finish_source(cr, temp);
  if (set_aside) close_stroke_canvas(c, aside);
  return true;
}

Canvas* Rasterizer::Impl::open_stroke_canvas(const Canvas& c, const Rect& box, StrokeBox& out) {
  // Only a band holds part of its canvas's rows, and bands split rows only.
  if (!banded || (c.oy == c.fy && c.h == c.fh) || c.ox != c.fx || c.w != c.fw) return nullptr;
  const PixelBox px = stroke_pixels(box, c.fw, c.fh);
  if (px.empty()) return nullptr;
  const int x0 = px.x0, x1 = px.x1, y0 = px.y0, y1 = px.y1;
  // Held from the canvas's first row on and past the stroke: the band's surface is one pass's.
  if (c.oy == c.fy && y1 <= c.h) return nullptr;
  if (c.in_target && band_frame != nullptr) {
    Canvas& s = in_place_canvas;
    std::uint32_t* origin = band_frame + std::size_t(c.fy) * band_frame_width + std::size_t(c.fx);
    // The frame's width sets the surface's stride: a narrower frame can leave the memory, the
    // origin and the canvas's size as they were.
    const int stride = int(band_frame_width * 4);
    if (!s.surface || in_place_origin != origin || s.fw != c.fw || s.fh != c.fh ||
        cairo_image_surface_get_stride(s.image()) != stride) {
      s.release();
      in_place_origin = nullptr;
      s.surface.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(origin), CAIRO_FORMAT_ARGB32,
          c.fw, c.fh, stride));
      s.place(0, 0, c.fw, c.fh);
      if (!s.open()) {
        s.release();
        return nullptr;
      }
      in_place_origin = origin;
    }
    s.ox = s.fx = c.fx;
    s.oy = s.fy = c.fy;
    s.in_target = c.in_target;
    // The clip's edges lie a band margin away from the band's own rows, as its surface's do.
    const int rows0 = std::max(y0, c.row0()), rows1 = std::max(rows0, std::min(y1, c.row0() + c.h));
    cairo_surface_flush(c.image());
    cairo_surface_mark_dirty(s.image());
    cairo_t* cr = s.cr();
    cairo_reset_clip(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, x0, rows0, x1 - x0, rows1 - rows0);
    cairo_clip(cr);
    out = { x0, x1, y0, y1, true };
    return &s;
  }
  Canvas* const whole = whole_stroke_canvas(c);
  if (whole == nullptr) return nullptr;
  Canvas& s = *whole;
  const std::size_t stride = std::size_t(c.fw);
  std::uint32_t* memory = stroke_memory.get();
  cairo_surface_flush(c.image());
  const PixelTarget held = c.pixels();
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = memory + std::size_t(y) * stride + std::size_t(x0);
    if (y >= held.row0 && y < held.row0 + held.height) {
      std::copy_n(held.row(y) + x0, x1 - x0, row);
    } else {
      std::fill_n(row, x1 - x0, 0u);  // outside the band: drawn on, never kept
    }
  }
  cairo_surface_mark_dirty(s.image());
  out = { x0, x1, y0, y1, false };
  return &s;
}

namespace {

// Places `s` as the whole canvas of `c`, on memory of its own kept across frames (grown when
// short), remade when the canvas's size changed; null when Cairo cannot draw on it.
template <class Word>
raster::Canvas* place_whole(raster::Canvas& s, std::unique_ptr<Word[]>& memory, std::size_t& words, cairo_format_t format,
    const raster::Canvas& c) {
  if (!s.surface || s.fw != c.fw || s.fh != c.fh) {
    s.release();
    const int stride = cairo_format_stride_for_width(format, c.fw);
    const std::size_t needed = std::size_t(stride) / sizeof(Word) * std::size_t(c.fh);
    if (needed > words) {
      memory = std::make_unique_for_overwrite<Word[]>(needed);
      words = needed;
    }
    s.surface.reset(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(memory.get()), format, c.fw, c.fh, stride));
    s.place(0, 0, c.fw, c.fh);
    if (!s.open()) {
      s.release();
      return nullptr;
    }
  }
  s.ox = s.fx = c.fx;
  s.oy = s.fy = c.fy;
  s.in_target = c.in_target;
  return &s;
}

}  // namespace

Canvas* Rasterizer::Impl::whole_stroke_canvas(const Canvas& c) {
  return place_whole(stroke_canvas, stroke_memory, stroke_words, CAIRO_FORMAT_ARGB32, c);
}

Canvas* Rasterizer::Impl::whole_coverage_canvas(const Canvas& c) {
  return place_whole(coverage_canvas, coverage_memory, coverage_bytes, CAIRO_FORMAT_A8, c);
}

void Rasterizer::Impl::close_stroke_canvas(Canvas& c, const StrokeBox& box) {
  if (box.in_place) {
    cairo_surface_flush(in_place_canvas.image());
    cairo_surface_mark_dirty(c.image());
    return;
  }
  cairo_surface_flush(stroke_canvas.image());
  const PixelTarget from = stroke_canvas.pixels();
  const PixelTarget to = c.pixels();
  const int y0 = std::max(box.y0, to.row0), y1 = std::min(box.y1, to.row0 + to.height);
  for (int y = y0; y < y1; ++y) std::copy_n(from.row(y) + box.x0, box.x1 - box.x0, to.row(y) + box.x0);
  cairo_surface_mark_dirty(c.image());
}

bool Rasterizer::Impl::blur_rect(Replay& r) {
  if (!r.has(10)) return false;
  const Rect rect { r.f(), r.f(), r.f(), r.f() };
  const double radius = r.f();
  const double sigma = r.f();
  const Color color { r.f(), r.f(), r.f(), r.f() };
  if (drawing_discarded()) return true;
  Canvas& c = top();
  const Affine m = c.base() * r.transform();
  if (!invertible(m) || !(color.a > 0)) return true;
  if (sigma * stretch(m) < 0.1) {
    // Too sharp to blur: the plain rounded rectangle.
    const cairo_matrix_t cm = raster::to_cairo(m);
    cairo_set_matrix(c.cr(), &cm);
    const BezPath path = BezPath::from_rounded_rect(RoundedRect::create(rect, radius));
    std::vector<Seg> tmp;
    for (const PathEl& el : path.elements()) {
      Seg s { el.verb == PathVerb::MoveTo ? PathTag::MoveTo : el.verb == PathVerb::LineTo ? PathTag::LineTo
                  : el.verb == PathVerb::CubicTo ? PathTag::CubicTo : el.verb == PathVerb::QuadTo ? PathTag::QuadTo : PathTag::Close, {} };
      for (int i = 0; i < 3; ++i) {
        s.p[2 * i] = float(el.p[i].x);
        s.p[2 * i + 1] = float(el.p[i].y);
      }
      tmp.push_back(s);
    }
    set_solid_source(c.cr(), color.r, color.g, color.b, color.a);
    if (raster::emit_path(c.cr(), tmp)) cairo_fill(c.cr());
    cairo_new_path(c.cr());
    return true;
  }
  const Affine full = c.full_base() * r.transform();
  if (!reaches(c, raster::segs_bounds({ Seg { PathTag::MoveTo, { float(rect.x0 - 3 * sigma), float(rect.y0 - 3 * sigma) } },
                                        Seg { PathTag::MoveTo, { float(rect.x1 + 3 * sigma), float(rect.y0 - 3 * sigma) } },
                                        Seg { PathTag::MoveTo, { float(rect.x0 - 3 * sigma), float(rect.y1 + 3 * sigma) } },
                                        Seg { PathTag::MoveTo, { float(rect.x1 + 3 * sigma), float(rect.y1 + 3 * sigma) } } },
          full))) {
    return true;
  }
  cairo_surface_flush(c.image());
  raster::draw_blurred_rounded_rect(kept_pixels(c), full, rect, radius, sigma, premul(color));
  cairo_surface_mark_dirty(c.image());
  return true;
}

bool Rasterizer::Impl::reaches(const Canvas& c, const Rect& box) const {
  if (!limited) return true;
  if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1)) return true;
  // A pixel that the shape's bounds only touch still gets antialiased coverage.
  const double x0 = std::floor(box.x0) - 1 + c.fx, y0 = std::floor(box.y0) - 1 + c.fy;
  const double x1 = std::ceil(box.x1) + 1 + c.fx, y1 = std::ceil(box.y1) + 1 + c.fy;
  if (!c.in_target) {
    // A layer's own pixels are all composited, but it holds only some of them (a band's rows
    // of its clip): a draw that lands wholly outside those changes nothing kept.
    return x0 < c.ox + c.w && c.ox < x1 && y0 < c.oy + c.h && c.oy < y1;
  }
  for (const PixelBox& b : limits) {
    if (x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1) return true;
  }
  return false;
}

bool Rasterizer::Impl::replay(const Encoding& e) {
  resources_ = &e.resources;
  encoding_ = &e;
  Replay r { e };
  for (draw_index_ = 0; draw_index_ < e.draw_tags.size(); ++draw_index_) {
    const std::uint32_t tag = e.draw_tags[draw_index_];
    if (!r.read_path(segs)) return false;
    const auto sub = static_cast<BrushKind>(std::min<std::uint8_t>(draw_sub(tag), std::uint8_t(BrushKind::Image)));
    bool ok = true;
    switch (draw_kind(tag)) {
    case DrawKind::Fill: ok = draw_shape(r, false, sub); break;
    case DrawKind::Stroke: ok = draw_shape(r, true, sub); break;
    case DrawKind::BeginLayer:
      ok = begin_layer(r, draw_sub(tag) == std::uint8_t(LayerKind::LuminanceMask) ? LayerKind::LuminanceMask : LayerKind::Normal);
      break;
    case DrawKind::EndLayer: end_layer(); break;
    case DrawKind::BlurRect: ok = blur_rect(r); break;
    case DrawKind::GlyphRun: ok = glyph_run(r, sub); break;
    default: ok = false; break;
    }
    if (!ok) return false;
  }
  return true;
}

struct Rasterizer::Bands {
  std::vector<std::unique_ptr<Impl>> others;  // bands 1 … n − 1
  raster::BandWorkers workers;
  raster::SharedDraws shared;  // the frame's draws worked out once for every band
  explicit Bands(unsigned n) : workers(n - 1) {
    for (unsigned i = 1; i < n; ++i) others.push_back(std::make_unique<Impl>());
  }
};

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
Rasterizer::~Rasterizer() = default;
Rasterizer::Rasterizer(Rasterizer&&) noexcept = default;
Rasterizer& Rasterizer::operator=(Rasterizer&&) noexcept = default;

std::size_t Rasterizer::cached_faces() const { return impl_->faces.size(); }
std::size_t Rasterizer::cached_images() const { return impl_->images.size(); }

void Rasterizer::mark_image_dirty(std::uint64_t image_id) {
  impl_->images.erase(image_id);
  if (bands_) {
    for (auto& b : bands_->others) b->images.erase(image_id);
  }
}

void Rasterizer::set_bands(unsigned bands) {
  bands = std::clamp(bands, 1u, kMaxBands);
  if (bands == this->bands()) return;
  bands_.reset();
  if (bands > 1) bands_ = std::make_unique<Bands>(bands);
}

unsigned Rasterizer::bands() const { return bands_ ? unsigned(bands_->others.size()) + 1 : 1; }

tl::expected<void, RenderError> Rasterizer::render(const Scene& scene, const RenderParams& params, Pixmap& out) {
  if (params.width == 0 || params.height == 0 || params.width > kMaxRenderSide || params.height > kMaxRenderSide) {
    return tl::unexpected(RenderError::InvalidSize);
  }
  out.width = params.width;
  out.height = params.height;
  try {
    out.data.resize(std::size_t(params.width) * params.height * 4);
  } catch (const std::bad_alloc&) {
    return tl::unexpected(RenderError::OutOfMemory);
  }
  RenderParams rgba = params;
  rgba.order = PixelOrder::Rgba;
  return render_into(scene, rgba, out.data, params.width * 4);
}

tl::expected<void, RenderError> Rasterizer::render_into(const Scene& scene, const RenderParams& params,
    std::span<std::uint8_t> memory, std::uint32_t bytes_per_row, std::span<const DrawSummary> summaries) {
  return render_boxes(scene, params, memory, bytes_per_row, nullptr, summaries);
}

tl::expected<void, RenderError> Rasterizer::render_region_into(const Scene& scene, const RenderParams& params,
    std::span<std::uint8_t> memory, std::uint32_t bytes_per_row, std::span<const PixelBox> only,
    std::span<const DrawSummary> summaries) {
  // Cut to the target and made disjoint: a pixel inside two boxes must still be drawn once.
  std::vector<PixelBox> boxes;
  for (const PixelBox& b : only) {
    const PixelBox in = b.intersect({ 0, 0, std::int32_t(params.width), std::int32_t(params.height) });
    if (!in.empty()) boxes.push_back(in);
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < boxes.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j) {
        if (boxes[i].overlaps(boxes[j])) {
          boxes[i] = boxes[i].union_with(boxes[j]);
          boxes.erase(boxes.begin() + std::ptrdiff_t(j));
          merged = true;
        }
      }
    }
  }
  return render_boxes(scene, params, memory, bytes_per_row, &boxes, summaries);
}

namespace raster {

bool same_in_bands(DrawKind k, BrushKind brush, const std::vector<Seg>& segs, const Affine& xf, const Style& st,
    const GlyphRunRecord* run) {
  if (k != DrawKind::Fill && k != DrawKind::Stroke && k != DrawKind::GlyphRun) return true;
  if (brush == BrushKind::Radial || brush >= BrushKind::Image) return false;
  if (k == DrawKind::Stroke) {
    const bool plain = xf.m[0] == 1 && xf.m[1] == 0 && xf.m[2] == 0 && xf.m[3] == 1;
    const bool curved = std::any_of(segs.begin(), segs.end(),
        [](const Seg& s) { return s.tag == PathTag::QuadTo || s.tag == PathTag::CubicTo; });
    if (curved && !plain) return false;
    const double joins = style_join(st) == Join::Miter ? std::max(style_miter_limit(st), 1.0) : 1.0;
    const double reach = style_line_width(st) / 2 * joins * stretch(xf);
    return reach <= kBandMargin / 2.0;
  }
  if (k == DrawKind::GlyphRun) return run != nullptr && !style_is_stroke(run->style) && !(run->embolden > 0);
  return true;
}

}  // namespace raster

namespace {

// Notes in `cost` a draw of kind `k` that can change pixels inside (x0, y0)–(x1, y1), frame pixels. Every
// draw counts, also when a region is drawn and the draw reaches none of its boxes: cutting by the
// boxes' draws alone splits a small box between bands, each of which then readies all of its
// draws and draws the layers and shadows under it over all of the band's rows. A fill or stroke
// of a solid colour is, most often, worked out once for all the bands it reaches (the frame's
// shared draws): its fixed cost is spread over its rows, as the bands' shares of it.
void note_draw(BandCosts& cost, DrawKind k, std::uint8_t sub, double x0, double y0, double x1, double y1) {
  if (!(y1 >= y0) || !(x1 >= x0) || !std::isfinite(y0) || !std::isfinite(y1) || !std::isfinite(x0) ||
      !std::isfinite(x1)) {
    return;
  }
  const int rows = int(cost.begins.size()) - 1;
  const int a = std::clamp(int(std::floor(y0)), 0, rows), b = std::clamp(int(std::ceil(y1)) + 1, 0, rows);
  if (b <= a) return;
  const double width = std::clamp(x1 - x0, 0.0, 1e5);
  const double fixed = k == DrawKind::Stroke ? BandCosts::kStrokeCost : BandCosts::kDrawCost;
  if ((k == DrawKind::Fill || k == DrawKind::Stroke) && static_cast<BrushKind>(sub) == BrushKind::Solid) {
    cost.add_draw(a, b, width + fixed / (b - a), BandCosts::kSharedCost);
    return;
  }
  cost.add_draw(a, b, width, fixed);
}

// Whether every draw of the scene comes out the same on a surface that starts at another row
// (raster::same_in_bands); a malformed scene is drawn in one pass, which reports it. While at it,
// notes each draw in `cost` (note_draw). `segs` is scratch memory.
bool bands_draw_alike(const Encoding& e, std::vector<Seg>& segs, BandCosts& cost) {
  Replay r { e };
  std::size_t next_run = 0;  // glyph runs take their GlyphRun patches in order
  const auto run_patch = [&]() -> const Patch* {
    while (next_run < e.resources.patches.size() && e.resources.patches[next_run].kind != PatchKind::GlyphRun) ++next_run;
    return next_run < e.resources.patches.size() ? &e.resources.patches[next_run++] : nullptr;
  };
  for (const std::uint32_t tag : e.draw_tags) {
    if (!r.read_path(segs)) return false;
    const DrawKind k = draw_kind(tag);
    if (k != DrawKind::Fill && k != DrawKind::Stroke && k != DrawKind::GlyphRun) continue;
    const GlyphRunRecord* run = nullptr;
    if (k == DrawKind::GlyphRun) {
      const Patch* p = run_patch();
      if (!p || p->glyph_run >= e.resources.glyph_runs.size()) return false;
      run = &e.resources.glyph_runs[p->glyph_run];
    }
    if (!raster::same_in_bands(k, static_cast<BrushKind>(draw_sub(tag)), segs, r.transform(), r.style(), run)) {
      return false;
    }
    if (k != DrawKind::GlyphRun && !segs.empty()) {
      const Rect box = raster::segs_bounds(segs, r.transform());
      note_draw(cost, k, draw_sub(tag), box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1);
    } else if (run != nullptr && run->glyphs_begin < run->glyphs_end && run->glyphs_end <= e.resources.glyphs.size()) {
      // Where the run starts and how far its glyphs reach, roughly: a line of text.
      const Affine xf = to_affine(run->transform);
      const Glyph& g = e.resources.glyphs[run->glyphs_begin];
      const Point at = xf.apply(Point { g.x, g.y });
      const double size = run->font_size * stretch(xf);
      note_draw(cost, k, draw_sub(tag), at.x, at.y - size, at.x + size * 0.6 * (run->glyphs_end - run->glyphs_begin), at.y + size / 2);
    }
  }
  return true;
}

// The same from the scene's draw summaries, without walking its draws: each draw is noted over
// the pixels it can reach.
bool bands_draw_alike(const Encoding& e, std::span<const DrawSummary> summaries, BandCosts& cost) {
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    const DrawSummary& d = summaries[i];
    if (!d.same_in_bands) return false;
    const DrawKind k = draw_kind(e.draw_tags[i]);
    if (k == DrawKind::BeginLayer || k == DrawKind::EndLayer || d.reach.empty()) continue;
    note_draw(cost, k, draw_sub(e.draw_tags[i]), d.reach.x0, d.reach.y0, d.reach.x1, d.reach.y1);
  }
  return true;
}

// The first row of each of `n` bands and the end of the last, cut so that the dearest band
// costs as little as it can, by the estimate of BandCosts: the board is far busier than the
// rows above and below it, and its faces reach over many rows.
void band_cuts(BandCosts& cost, const std::vector<PixelBox>& written, unsigned n, std::array<int, kMaxBands + 1>& cuts) {
  const int rows = int(cost.begins.size()) - 1;
  for (const PixelBox& b : written) cost.add_pixels(b.y0, b.y1, b.x1 - b.x0);  // the base colour and the copy out
  cost.sum_up();
  // The least cost T that n bands can each keep within, to within a hundredth of the whole:
  // each band takes rows while it stays within T, leaving a row for each band after it.
  const auto fit = [&](double limit, std::array<int, kMaxBands + 1>& at) {
    at[0] = 0;
    int y = 0;
    for (unsigned k = 0; k + 1 < n; ++k) {
      const int last = rows - int(n - k - 1);
      int end = y + 1;
      while (end < last && cost.band(y, end + 1) <= limit) ++end;
      at[k + 1] = y = end;
    }
    at[n] = rows;
    return cost.band(y, rows) <= limit;
  };
  double lo = 0, hi = cost.band(0, rows);
  for (int step = 0; step < 12 && hi - lo > hi * 0.01; ++step) {
    const double mid = (lo + hi) / 2;
    std::array<int, kMaxBands + 1> at {};
    (fit(mid, at) ? hi : lo) = mid;
  }
  fit(hi, cuts);  // the whole frame's cost always fits: no band costs more than all rows
}

// The target pixels that the scene's first draw sets whatever they held: an opaque solid colour
// filled over a rectangle of whole pixels (Cairo writes the colour into every pixel it covers
// whole), where filling the base colour first would be undone. None for any other first draw.
std::optional<PixelBox> first_draw_paints(const Encoding& e, std::vector<Seg>& segs) {
  if (e.draw_tags.empty() || draw_kind(e.draw_tags[0]) != DrawKind::Fill ||
      static_cast<BrushKind>(draw_sub(e.draw_tags[0])) != BrushKind::Solid) {
    return std::nullopt;
  }
  Replay r { e };
  if (!r.read_path(segs)) return std::nullopt;
  const std::optional<BrushDesc> brush = decode_brush(r, BrushKind::Solid);
  if (!brush || !(brush->solid.a >= 1) || !(brush->solid.r >= 0 && brush->solid.r <= 1) ||
      !(brush->solid.g >= 0 && brush->solid.g <= 1) || !(brush->solid.b >= 0 && brush->solid.b <= 1)) {
    return std::nullopt;
  }
  const std::optional<Rect> rect = raster::pixel_rect(segs, r.transform());
  constexpr double kLimit = 1 << 30;
  if (!rect || !(std::abs(rect->x0) < kLimit && std::abs(rect->y0) < kLimit && std::abs(rect->x1) < kLimit &&
                 std::abs(rect->y1) < kLimit)) {
    return std::nullopt;
  }
  return PixelBox { std::int32_t(rect->x0), std::int32_t(rect->y0), std::int32_t(rect->x1), std::int32_t(rect->y1) };
}

// R, G, B, A from Cairo's B, G, R, A words; `to` may be `from`. The bounds are locals, so the
// loop vectorises.
void swap_red_blue(const std::uint32_t* from, std::uint32_t* to, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t p = from[i];
    to[i] = (p >> 16 & 0xffu) | (p & 0xff00ff00u) | (p & 0xffu) << 16;
  }
}

}  // namespace

tl::expected<void, RenderError> Rasterizer::render_boxes(const Scene& scene, const RenderParams& params,
    std::span<std::uint8_t> memory, std::uint32_t bytes_per_row, const std::vector<PixelBox>* only,
    std::span<const DrawSummary> summaries) {
  if (params.width == 0 || params.height == 0 || params.width > kMaxRenderSide || params.height > kMaxRenderSide ||
      bytes_per_row % 4 != 0 || bytes_per_row / 4 < params.width ||
      memory.size() < std::size_t(bytes_per_row) * (params.height - 1) + std::size_t(params.width) * 4 ||
      reinterpret_cast<std::uintptr_t>(memory.data()) % 4 != 0) {
    return tl::unexpected(RenderError::InvalidSize);
  }
  if (only != nullptr && only->empty()) return {};
  const std::vector<PixelBox> whole { PixelBox { 0, 0, std::int32_t(params.width), std::int32_t(params.height) } };
  const std::vector<PixelBox>& written = only != nullptr ? *only : whole;
  const Encoding& e = scene.encoding();
  const unsigned n = std::min<unsigned>(bands(), std::max(1u, params.height / kMinBandRows));
  // Read once for the frame: every band skips the base colour under the same first draw.
  const std::optional<PixelBox> painted = first_draw_paints(e, impl_->segs);
  last_bands_ = 1;
  std::array<int, kMaxBands + 1> cuts {};
  bool alike_everywhere = false;
  if (n > 1) {
    impl_->band_costs.reset(params.height);
    alike_everywhere = summaries.size() == e.draw_tags.size()
                           ? bands_draw_alike(e, summaries, impl_->band_costs)
                           : bands_draw_alike(e, impl_->segs, impl_->band_costs);
    if (alike_everywhere) band_cuts(impl_->band_costs, written, n, cuts);
  }
  if (alike_everywhere) {
    // Each band draws into memory of its own, reaching kBandMargin rows past its band, and
    // copies out only its band. The job holds one reference, so making it allocates nothing.
    struct Frame {
      Rasterizer& self;
      const Encoding& e;
      const RenderParams& params;
      const std::vector<PixelBox>& written;
      std::optional<PixelBox> painted;
      std::uint8_t* out;
      std::uint32_t out_row;
      unsigned n;
      const std::array<int, kMaxBands + 1>& cuts;
      std::array<tl::expected<void, RenderError>, kMaxBands> results {};
      std::array<bool, kMaxBands> alike {};
    } f { *this, e, params, written, painted, memory.data(), bytes_per_row, n, cuts };
    f.alike.fill(true);
    std::array<tl::expected<void, RenderError>, kMaxBands>& results = f.results;
    std::array<bool, kMaxBands>& alike = f.alike;
    const std::function<void(unsigned)> job = [&f](unsigned i) {
      const std::uint32_t height = f.params.height;
      const int y0 = f.cuts[i], y1 = f.cuts[i + 1];
      Impl& im = i == 0 ? *f.self.impl_ : *f.self.bands_->others[i - 1];
      try {
        im.band_boxes.clear();
        for (const PixelBox& b : f.written) {
          const PixelBox in { b.x0, std::max(b.y0, y0), b.x1, std::min(b.y1, y1) };
          if (!in.empty()) im.band_boxes.push_back(in);
        }
        if (im.band_boxes.empty()) return;
        const int rows0 = std::max(0, y0 - kBandMargin), rows1 = std::min(int(height), y1 + kBandMargin);
        const std::size_t width = f.params.width, words = width * height;
        if (words > im.band_words) {
          im.in_place_canvas.release();
          im.in_place_origin = nullptr;
          im.band_memory = std::make_unique_for_overwrite<std::uint32_t[]>(words);
          im.band_words = words;
        }
        im.band_frame = im.band_memory.get();
        im.band_frame_width = width;
        im.banded = true;
        im.keep0 = y0;
        im.keep1 = y1;
        im.shared = &f.self.bands_->shared;
        im.arena.reset();
        im.offset_sensitive = false;
        f.results[i] = im.render_band(f.e, f.params, reinterpret_cast<std::uint8_t*>(im.band_frame + std::size_t(rows0) * width),
            f.params.width * 4, rows0, rows1, f.out, f.out_row, im.band_boxes, f.painted);
        f.alike[i] = !im.offset_sensitive;
      } catch (const std::bad_alloc&) {
        f.results[i] = tl::unexpected(RenderError::OutOfMemory);
      }
      im.banded = false;
      im.band_frame = nullptr;
      im.keep0 = 0;
      im.keep1 = INT_MAX;
      im.shared = nullptr;
    };
    try {
      bands_->shared.reset(e.draw_tags.size());
    } catch (const std::bad_alloc&) {
      return tl::unexpected(RenderError::OutOfMemory);
    }
    bands_->workers.run(n, job);
    // A malformed scene fails every band alike; short memory is told first.
    for (unsigned i = 0; i < n; ++i) {
      if (!results[i] && results[i].error() == RenderError::OutOfMemory) return results[i];
    }
    for (unsigned i = 0; i < n; ++i) {
      if (!results[i]) return results[i];
    }
    if (std::all_of(alike.begin(), alike.begin() + n, [](bool a) { return a; })) {
      last_bands_ = n;
      return {};
    }
    // A band met a draw that its offset would change (a scaled colour glyph): the frame is
    // drawn again in one pass.
  }
  // In one pass: straight into the memory, or, for a region, into whole-frame scratch memory,
  // leaving out the draws that reach none of its boxes, and only the boxes are copied out:
  // clipping the drawing itself would change how Cairo composes the edges inside them.
  std::uint8_t* target = memory.data();
  std::uint32_t target_row = bytes_per_row;
  if (only != nullptr) {
    try {
      frame_.resize(std::size_t(params.width) * params.height);
    } catch (const std::bad_alloc&) {
      return tl::unexpected(RenderError::OutOfMemory);
    }
    target = reinterpret_cast<std::uint8_t*>(frame_.data());
    target_row = params.width * 4;
  }
  return impl_->render_band(e, params, target, target_row, 0, int(params.height), memory.data(), bytes_per_row, written,
      painted);
}

tl::expected<void, RenderError> Rasterizer::Impl::render_band(const Encoding& e, const RenderParams& params,
    std::uint8_t* drawn, std::uint32_t drawn_row, int rows0, int rows1, std::uint8_t* out_memory, std::uint32_t out_row,
    const std::vector<PixelBox>& written, std::optional<PixelBox> painted) {
  limited = true;
  limits = written;
  const std::size_t words_per_row = drawn_row / 4;
  auto* words = reinterpret_cast<std::uint32_t*>(drawn);
  const auto drawn_at = [&](std::int32_t y) { return words + std::size_t(y - rows0) * words_per_row; };
  const std::uint32_t base = raster::pack(premul(params.base_color));
  for (const PixelBox& b : written) {
    if (painted && painted->intersect(b) == b) continue;
    for (std::int32_t y = b.y0; y < b.y1; ++y) {
      std::fill_n(drawn_at(y) + b.x0, b.x1 - b.x0, base);
    }
  }
  root.surface.reset(cairo_image_surface_create_for_data(drawn, CAIRO_FORMAT_ARGB32, int(params.width), rows1 - rows0,
      int(drawn_row)));
  root.place(0, 0, int(params.width), int(params.height));
  root.oy = rows0;
  root.h = rows1 - rows0;
  root.in_target = true;
  if (!root.open()) {
    root.release();
    limited = false;
    return tl::unexpected(RenderError::OutOfMemory);
  }
  for (auto& [id, entry] : images) entry.used = false;
  const bool ok = replay(e);
  while (!layers.empty()) end_layer();
  cairo_surface_flush(root.image());
  root.release();
  limited = false;
  // Images this frame did not use are let go, so the cache follows the scenes.
  std::erase_if(images, [](const auto& kv) { return !kv.second.used; });
  if (!ok) {
    return tl::unexpected(RenderError::MalformedScene);
  }
  // Cairo's native-endian ARGB words are B, G, R, A bytes here; RGBA swaps R and B.
  static_assert(std::endian::native == std::endian::little);
  auto* out = reinterpret_cast<std::uint32_t*>(out_memory);
  const std::size_t out_per_row = out_row / 4;
  for (const PixelBox& b : written) {
    const std::size_t x0 = std::size_t(b.x0), n = std::size_t(b.x1 - b.x0);
    for (std::int32_t y = b.y0; y < b.y1; ++y) {
      const std::uint32_t* from = drawn_at(y) + x0;
      std::uint32_t* row = out + std::size_t(y) * out_per_row + x0;
      if (params.order == PixelOrder::Bgra) {
        if (row != from) std::copy(from, from + n, row);
      } else {
        swap_red_blue(from, row, n);
      }
    }
  }
  return {};
}

}  // namespace vector
