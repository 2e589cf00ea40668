// Opaque solid fills written without Cairo, to Cairo's very pixels and without its fixed cost
// per fill: rectangles of whole pixels, and flat faces (raster/flat_fill.hpp), whose coverage a
// band shares with the others when the frame is drawn in bands (band_shared_draws.cpp).
#include "raster/rasterizer_state.hpp"

namespace vector {

using namespace raster;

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

}  // namespace vector
