// A band's side of the frame's shared draws (raster/shared_draws.hpp): the first band to reach an
// opaque flat face or stroke on the target's pixels works out its coverage over the whole canvas,
// as one pass would, and publishes it; every band then blends its own rows of it.
#include "raster/rasterizer_state.hpp"

namespace vector {

using namespace raster;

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

}  // namespace vector
