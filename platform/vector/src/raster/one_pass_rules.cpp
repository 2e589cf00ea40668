// What keeps a band's pixels those of one pass: which draws come out the same on a surface that
// starts at another row (same_in_bands), and the surfaces a band strokes on, placed as one pass
// places its own, since Cairo's pixels of a stroke move with where the stroke lies on its surface
// and with where that surface ends.
#include "raster/rasterizer_state.hpp"

namespace vector {

using namespace raster;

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
    return reach <= BAND_MARGIN / 2.0;
  }
  if (k == DrawKind::GlyphRun) return run != nullptr && !style_is_stroke(run->style) && !(run->embolden > 0);
  return true;
}

}  // namespace raster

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

}  // namespace vector
