// The CPU rasteriser: brushes, shapes, blurred rectangles and the replay loop; layers, images
// and glyph runs are in their sibling files.
#include "raster/rasterizer_state.hpp"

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
    cairo_set_source_rgba(cr, b.solid.r, b.solid.g, b.solid.b, std::clamp(b.solid.a, 0.0f, 1.0f));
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
    const Affine to_gradient = (shape_to_canvas * b.transform);
    if (!invertible(to_gradient)) return false;
    const Rect box = device_box.intersect({ 0, 0, double(c.w), double(c.h) });
    if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1)) return false;
    const int x0 = int(std::floor(box.x0)), y0 = int(std::floor(box.y0));
    const int x1 = int(std::ceil(box.x1)), y1 = int(std::ceil(box.y1));
    if (x1 <= x0 || y1 <= y0) return false;
    const int w = x1 - x0, h = y1 - y0;
    temp = make_image_surface(CAIRO_FORMAT_ARGB32, w, h);
    if (!temp) return false;
    cairo_surface_flush(temp.get());
    const raster::PixelTarget t { reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(temp.get())),
      cairo_image_surface_get_stride(temp.get()) / 4, w, h };
    const std::span<const ColorStop> stops { resources_->color_stops.data() + b.patch->stops_begin,
      resources_->color_stops.data() + b.patch->stops_end };
    const raster::Ramp ramp = raster::build_ramp(stops, b.alpha);
    const Affine to_local = to_gradient.inverse() * Affine::translate(x0, y0);
    if (b.kind == BrushKind::Linear) {
      raster::paint_linear(t, 0, 0, w, h, to_local, LinearGradient { { b.geom[0], b.geom[1] }, { b.geom[2], b.geom[3] } },
          b.patch->extend, ramp);
    } else {
      raster::paint_sweep(t, 0, 0, w, h, to_local, SweepGradient { { b.geom[0], b.geom[1] }, b.geom[2], b.geom[3] },
          b.patch->extend, ramp);
    }
    cairo_surface_mark_dirty(temp.get());
    cairo_matrix_t keep;
    cairo_get_matrix(cr, &keep);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, temp.get(), x0, y0);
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
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  temp.reset();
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
  cairo_t* cr = c.cr();
  const cairo_matrix_t cm = raster::to_cairo(m);
  cairo_set_matrix(cr, &cm);
  Rect box = raster::segs_bounds(segs, m);
  if (stroke) {
    const double reach = style_line_width(st) / 2 * std::max(style_miter_limit(st), 1.0) * stretch(m) + 2;
    box = { box.x0 - reach, box.y0 - reach, box.x1 + reach, box.y1 + reach };
  }
  if (!reaches(c, box)) return true;
  SurfacePtr temp;
  if (!set_source(c, *brush, m, box, temp)) {
    finish_source(cr, temp);
    return true;
  }
  if (raster::emit_path(cr, segs)) {
    if (stroke) {
      const double width = style_line_width(st);
      if (width > 0) {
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
        paint_path(cr, true, brush->kind == BrushKind::Image ? brush->alpha : 1.0f);
      }
    } else {
      cairo_set_fill_rule(cr, style_fill_rule(st) == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
      paint_path(cr, false, brush->kind == BrushKind::Image ? brush->alpha : 1.0f);
    }
  }
  cairo_new_path(cr);
  finish_source(cr, temp);
  return true;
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
    cairo_set_source_rgba(c.cr(), color.r, color.g, color.b, std::clamp(color.a, 0.0f, 1.0f));
    if (raster::emit_path(c.cr(), tmp)) cairo_fill(c.cr());
    cairo_new_path(c.cr());
    return true;
  }
  if (!reaches(c, raster::segs_bounds({ Seg { PathTag::MoveTo, { float(rect.x0 - 3 * sigma), float(rect.y0 - 3 * sigma) } },
                                        Seg { PathTag::MoveTo, { float(rect.x1 + 3 * sigma), float(rect.y0 - 3 * sigma) } },
                                        Seg { PathTag::MoveTo, { float(rect.x0 - 3 * sigma), float(rect.y1 + 3 * sigma) } },
                                        Seg { PathTag::MoveTo, { float(rect.x1 + 3 * sigma), float(rect.y1 + 3 * sigma) } } },
          m))) {
    return true;
  }
  cairo_surface_flush(c.image());
  raster::draw_blurred_rounded_rect(c.pixels(), m, rect, radius, sigma, premul(color));
  cairo_surface_mark_dirty(c.image());
  return true;
}

bool Rasterizer::Impl::reaches(const Canvas& c, const Rect& box) const {
  if (!limited || !c.in_target) return true;
  if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1)) return true;
  // A pixel that the shape's bounds only touch still gets antialiased coverage.
  const double x0 = std::floor(box.x0) - 1 + c.ox, y0 = std::floor(box.y0) - 1 + c.oy;
  const double x1 = std::ceil(box.x1) + 1 + c.ox, y1 = std::ceil(box.y1) + 1 + c.oy;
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

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
Rasterizer::~Rasterizer() = default;
Rasterizer::Rasterizer(Rasterizer&&) noexcept = default;
Rasterizer& Rasterizer::operator=(Rasterizer&&) noexcept = default;

std::size_t Rasterizer::cached_faces() const { return impl_->faces.size(); }
std::size_t Rasterizer::cached_images() const { return impl_->images.size(); }

void Rasterizer::mark_image_dirty(std::uint64_t image_id) {
  impl_->images.erase(image_id);
}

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
    std::span<std::uint8_t> memory, std::uint32_t bytes_per_row) {
  return render_boxes(scene, params, memory, bytes_per_row, nullptr);
}

tl::expected<void, RenderError> Rasterizer::render_region_into(const Scene& scene, const RenderParams& params,
    std::span<std::uint8_t> memory, std::uint32_t bytes_per_row, std::span<const PixelBox> only) {
  // Cut to the target and made disjoint: a pixel inside two boxes must still be drawn once.
  std::vector<PixelBox> boxes;
  for (const PixelBox& b : only) {
    const PixelBox in { std::max(b.x0, 0), std::max(b.y0, 0), std::min<std::int32_t>(b.x1, std::int32_t(params.width)),
      std::min<std::int32_t>(b.y1, std::int32_t(params.height)) };
    if (!in.empty()) boxes.push_back(in);
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < boxes.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j) {
        const PixelBox& a = boxes[i];
        const PixelBox& b = boxes[j];
        if (a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1) {
          boxes[i] = { std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1) };
          boxes.erase(boxes.begin() + std::ptrdiff_t(j));
          merged = true;
        }
      }
    }
  }
  return render_boxes(scene, params, memory, bytes_per_row, &boxes);
}

tl::expected<void, RenderError> Rasterizer::render_boxes(const Scene& scene, const RenderParams& params,
    std::span<std::uint8_t> memory, std::uint32_t bytes_per_row, const std::vector<PixelBox>* only) {
  if (params.width == 0 || params.height == 0 || params.width > kMaxRenderSide || params.height > kMaxRenderSide ||
      bytes_per_row % 4 != 0 || bytes_per_row / 4 < params.width ||
      memory.size() < std::size_t(bytes_per_row) * (params.height - 1) + std::size_t(params.width) * 4 ||
      reinterpret_cast<std::uintptr_t>(memory.data()) % 4 != 0) {
    return tl::unexpected(RenderError::InvalidSize);
  }
  Impl& im = *impl_;
  if (only != nullptr && only->empty()) return {};
  // A region is drawn whole-frame into scratch memory, leaving out the draws that reach none of
  // its boxes, and only the boxes are copied out: clipping the drawing itself would change how
  // Cairo composes the edges inside them.
  std::span<std::uint8_t> target = memory;
  std::uint32_t target_row = bytes_per_row;
  if (only != nullptr) {
    try {
      im.frame.resize(std::size_t(params.width) * params.height);
    } catch (const std::bad_alloc&) {
      return tl::unexpected(RenderError::OutOfMemory);
    }
    target = { reinterpret_cast<std::uint8_t*>(im.frame.data()), im.frame.size() * 4 };
    target_row = params.width * 4;
  }
  const std::vector<PixelBox> whole { PixelBox { 0, 0, std::int32_t(params.width), std::int32_t(params.height) } };
  const std::vector<PixelBox>& written = only != nullptr ? *only : whole;
  im.limited = only != nullptr;
  im.limits = written;
  const std::size_t words_per_row = target_row / 4;
  auto* words = reinterpret_cast<std::uint32_t*>(target.data());
  const std::uint32_t base = raster::pack(premul(params.base_color));
  for (const PixelBox& b : written) {
    for (std::int32_t y = b.y0; y < b.y1; ++y) {
      std::fill_n(words + std::size_t(y) * words_per_row + b.x0, b.x1 - b.x0, base);
    }
  }
  im.root.surface.reset(cairo_image_surface_create_for_data(target.data(), CAIRO_FORMAT_ARGB32, int(params.width),
      int(params.height), int(target_row)));
  im.root.ox = im.root.oy = 0;
  im.root.w = int(params.width);
  im.root.h = int(params.height);
  im.root.in_target = true;
  if (!im.root.open()) {
    im.root.release();
    im.limited = false;
    return tl::unexpected(RenderError::OutOfMemory);
  }
  for (auto& [id, e] : im.images) e.used = false;
  const bool ok = im.replay(scene.encoding());
  while (!im.layers.empty()) im.end_layer();
  cairo_surface_flush(im.root.image());
  im.root.release();
  im.limited = false;
  // Images this frame did not use are let go, so the cache follows the scenes.
  std::erase_if(im.images, [](const auto& kv) { return !kv.second.used; });
  if (!ok) {
    return tl::unexpected(RenderError::MalformedScene);
  }
  // Cairo's native-endian ARGB words are B, G, R, A bytes here; RGBA swaps R and B.
  static_assert(std::endian::native == std::endian::little);
  auto* out = reinterpret_cast<std::uint32_t*>(memory.data());
  const std::size_t out_per_row = bytes_per_row / 4;
  for (const PixelBox& b : written) {
    for (std::int32_t y = b.y0; y < b.y1; ++y) {
      const std::uint32_t* from = words + std::size_t(y) * words_per_row;
      std::uint32_t* row = out + std::size_t(y) * out_per_row;
      if (params.order == PixelOrder::Bgra) {
        if (row != from) std::copy(from + b.x0, from + b.x1, row + b.x0);
        continue;
      }
      for (std::int32_t x = b.x0; x < b.x1; ++x) {
        const std::uint32_t p = from[x];
        row[x] = (p >> 16 & 0xffu) | (p & 0xff00ff00u) | (p & 0xffu) << 16;
      }
    }
  }
  return {};
}

}  // namespace vector
