// The draw loop: a rendering over some rows of the frame (a band's, or all of them in one pass)
// fills the base colour, replays every draw of the scene onto the canvases (the target and the
// open layers), leaving out those that reach no pixel it writes, and copies its pixels out in the
// byte order asked for; with it the draws of shapes and of blurred rectangles.
#include "raster/rasterizer_state.hpp"

namespace vector {

using namespace raster;

namespace {

// R, G, B, A from Cairo's B, G, R, A words; `to` may be `from`. The bounds are locals, so the
// loop vectorises.
void swap_red_blue(const std::uint32_t* from, std::uint32_t* to, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t p = from[i];
    to[i] = (p >> 16 & 0xffu) | (p & 0xff00ff00u) | (p & 0xffu) << 16;
  }
}

}  // namespace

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
  // A rectangle of whole pixels in an opaque colour (a background among them) and a flat face in
  // one (a scene can hold hundreds of them) are filled without Cairo's fixed cost per fill, to
  // the same pixels.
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

}  // namespace vector
