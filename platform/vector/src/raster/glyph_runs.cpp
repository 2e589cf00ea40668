// Glyph runs: outlines through Cairo, upright solid runs through cached coverage masks, colour
// bitmaps as images.
#include "raster/rasterizer_state.hpp"

namespace vector {

using namespace raster;

// False means the record could not be read: no patch, an index or range outside the resources, or
// a brush that does not decode. A run that only draws nothing, such as one with a singular map, no
// usable size or no face, returns true.
bool Rasterizer::Impl::glyph_run(Replay& r, BrushKind kind) {
  const Patch* patch = r.next_patch(PatchKind::GlyphRun);
  const auto& res = r.e.resources;
  if (!patch || patch->glyph_run >= res.glyph_runs.size() || patch->glyph_run >= res.fonts.size()) return false;
  const GlyphRunRecord& run = res.glyph_runs[patch->glyph_run];
  // The ranges are proved here because they become raw pointers and plain indices below, with no
  // further check.
  if (run.glyphs_end > res.glyphs.size() || run.coords_end > res.normalized_coords.size() ||
      run.glyphs_begin > run.glyphs_end || run.coords_begin > run.coords_end) {
    return false;
  }
  // Decoded ahead of the early returns, so a bad brush is reported even while drawing is
  // discarded.
  const auto brush = decode_brush(r, kind);
  if (!brush) return false;
  if (drawing_discarded()) return true;
  Canvas& c = top();
  // A run that reaches none of the pixels kept (a band's rows among them) changes none of them:
  // it is left out, as a shape is, before any of its glyphs is looked up.
  if (limited) {
    // The bounds are moved into the canvas's whole frame before the test: ink starting at x = 120
    // on a canvas with fx = 100 is tested from 20. A run without known bounds is drawn.
    const std::optional<Rect> ink = raster::glyph_run_bounds(r.e, run);
    if (ink && !reaches(c, { ink->x0 - c.fx, ink->y0 - c.fy, ink->x1 - c.fx, ink->y1 - c.fy })) return true;
  }
  // Two maps for one run: m leads to the pixels the surface holds and is what Cairo draws with,
  // while full leads to the whole canvas, of which the surface may hold only some rows.
  const Affine m = c.base() * to_affine(run.transform);
  const Affine full = c.full_base() * to_affine(run.transform);
  // Written as !(size > 0) so that NaN is turned away too.
  if (!invertible(m) || !(run.font_size > 0) || !std::isfinite(run.font_size)) return true;
  const std::span<const std::int16_t> coords { res.normalized_coords.data() + run.coords_begin,
    res.normalized_coords.data() + run.coords_end };
  raster::FaceCache::Face* face = faces.get(res.fonts[patch->glyph_run], coords);
  if (!face) return true;
  const Affine glyph_xf = run.glyph_transform ? to_affine(*run.glyph_transform) : Affine::identity();
  // Upright (or obliqued) text in a solid colour, the usual case, goes through cached coverage
  // masks.
  const bool upright = m.m[1] == 0 && m.m[2] == 0 && m.m[0] > 0 && m.m[0] == m.m[3];
  const bool embolden = run.embolden > 0 && !style_is_stroke(run.style);
  if (upright && brush->kind == BrushKind::Solid && !style_is_stroke(run.style) && !embolden) {
    draw_glyph_masks(c, r.e.resources, run, *face, full, glyph_xf, premul(brush->solid));
    return true;
  }
  cairo_t* cr = c.cr();
  const cairo_matrix_t cm = raster::to_cairo(m);
  cairo_set_matrix(cr, &cm);
  cairo_new_path(cr);
  std::vector<Bitmap> bitmaps;
  const double size = run.font_size;
  for (std::uint32_t i = run.glyphs_begin; i < run.glyphs_end; ++i) {
    const Glyph& g = res.glyphs[i];
    const raster::GlyphImage& img = faces.glyph(*face, g.id);
    // Applied right to left: the outline is scaled to the font size, then takes the glyph
    // transform, then moves to its position, so glyph_xf's own translation is not multiplied by
    // the size.
    const Affine at = Affine::translate(g.x, g.y) * glyph_xf * Affine::scale(size);
    if (!img.outline.empty()) {
      if (!raster::append_path(cr, img.outline, at)) return true;
    } else if (img.bitmap) {
      // Holds its own reference, so the surface lives until draw_bitmaps runs at the end, whatever
      // later glyph lookups do.
      bitmaps.push_back({ SurfacePtr(cairo_surface_reference(img.bitmap.get())),
          at * Affine::translate(img.bitmap_left, img.bitmap_top) * Affine::scale(img.bitmap_scale) });
    }
  }
  Rect box { 0, 0, double(c.fw), double(c.fh) };
  double x0, y0, x1, y1;
  cairo_path_extents(cr, &x0, &y0, &x1, &y1);
  // Filling consumes the current path, and an emboldened run needs it twice, for the fill and for
  // the stroke, so a copy is kept to append again.
  const PathPtr path(cairo_copy_path(cr));
  {
    const Rect ext = raster::segs_bounds({ Seg { PathTag::MoveTo, { float(x0), float(y0) } },
                                            Seg { PathTag::MoveTo, { float(x1), float(y0) } },
                                            Seg { PathTag::MoveTo, { float(x0), float(y1) } },
                                            Seg { PathTag::MoveTo, { float(x1), float(y1) } } },
        full);
    // The stroke is centred on the outline, so half its width falls outside. With embolden 0.02,
    // size 50 and a stretch of 2 the line is 2 pixels wide and the box grows by 1 on each side.
    const double grow = embolden ? run.embolden * size * stretch(full) / 2 : 0;
    box = Rect { ext.x0 - grow, ext.y0 - grow, ext.x1 + grow, ext.y1 + grow }.intersect(box);
  }
  SurfacePtr temp;
  if (set_source(c, *brush, full, { box.x0 - 2, box.y0 - 2, box.x1 + 2, box.y1 + 2 }, temp)) {
    cairo_new_path(cr);
    cairo_append_path(cr, path.get());
    if (embolden) {
      // The fill and the stroke around it are one shape: drawn with SOURCE into a group they
      // make their union at the brush's own alpha, never a darker overlap.
      cairo_push_group(cr);
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_fill(cr);
      cairo_append_path(cr, path.get());
      cairo_set_line_width(cr, run.embolden * size);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_set_dash(cr, nullptr, 0, 0);
      cairo_stroke(cr);
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, brush->kind == BrushKind::Image ? brush->alpha : 1.0f);
    } else if (style_is_stroke(run.style)) {
      cairo_set_line_width(cr, style_line_width(run.style));
      cairo_set_dash(cr, nullptr, 0, 0);
      paint_path(cr, true, brush->kind == BrushKind::Image ? brush->alpha : 1.0f);
    } else {
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      paint_path(cr, false, brush->kind == BrushKind::Image ? brush->alpha : 1.0f);
    }
  }
  cairo_new_path(cr);
  finish_source(cr, temp);
  // Bitmaps bring their own colours; of the brush only the alpha reaches them.
  const float alpha = brush->kind == BrushKind::Solid ? brush->solid.a : brush->alpha;
  // m already contains the run's transform, hence the identity in its place.
  draw_bitmaps(cr, bitmaps, Affine::identity(), m, alpha);
  return true;
}

// Places masks in whole-canvas coordinates, so m has to be the full map; blend then cuts each mask
// to the held rows. A run seen before replays its stored placements, otherwise they are worked out
// glyph by glyph and stored at the end.
void Rasterizer::Impl::draw_glyph_masks(Canvas& c, const Resources& res, const GlyphRunRecord& run, raster::FaceCache::Face& face,
    const Affine& m, const Affine& glyph_xf, const raster::PremulF& color) {
  // Only the linear part shapes a mask. The translation moves the pen instead, so it does not
  // multiply the cached masks.
  const std::array<float, 4> shape { float(glyph_xf.m[0]), float(glyph_xf.m[1]), float(glyph_xf.m[2]), float(glyph_xf.m[3]) };
  const Vec2 shift { glyph_xf.m[4], glyph_xf.m[5] };
  const float pixel_size = static_cast<float>(run.font_size * m.m[0]);
  const std::uint32_t src = raster::pack(color);
  if ((src >> 24) == 0) return;
  // Pixels are written directly from here on, so Cairo is flushed first and told of the change on
  // both ways out.
  cairo_surface_flush(c.image());
  const raster::PixelTarget t = kept_pixels(c);
  const auto blend = [&](const raster::GlyphMask& mask, int mx, int my) {
    // A mask of 8 rows at my = 10, on a target holding rows 12 to 15, gives gy0 = 12 and gy1 = 16,
    // and reading starts at its row 2.
    const int gx0 = std::max(mx, 0), gy0 = std::max(my, t.row0);
    const int gx1 = std::min(mx + mask.w, t.width), gy1 = std::min(my + mask.h, t.row0 + t.height);
    for (int y = gy0; y < gy1; ++y) {
      const std::uint8_t* row = mask.coverage.data() + std::size_t(y - my) * mask.w + (gx0 - mx);
      raster::over8_row(t.row(y) + gx0, src, row, gx1 - gx0);
    }
  };
  // A run drawn before under the same map, face and size lands its masks where it did then.
  raster::RunKey key { reinterpret_cast<std::uintptr_t>(&face), {} };
  std::copy(std::begin(m.m), std::end(m.m), key.values.begin());
  std::copy(std::begin(glyph_xf.m), std::end(glyph_xf.m), key.values.begin() + 6);
  key.values[12] = run.font_size;
  const std::span<const Glyph> glyphs { res.glyphs.data() + run.glyphs_begin, res.glyphs.data() + run.glyphs_end };
  if (const std::vector<raster::PlacedMask>* placed = run_masks.find(key, glyphs, faces.evictions())) {
    for (const raster::PlacedMask& p : *placed) blend(*p.mask, p.x, p.y);
    cairo_surface_mark_dirty(c.image());
    return;
  }
  // Read before the first mask lookup, so that a mask dropped at any point in the loop shows as a
  // changed count.
  const std::uint64_t evictions = faces.evictions();
  std::vector<raster::PlacedMask> placed;
  placed.reserve(glyphs.size());
  std::vector<Bitmap> bitmaps;
  for (const Glyph& g : glyphs) {
    const raster::GlyphImage& img = faces.glyph(face, g.id);
    const Point pen = m.apply(Point { g.x + shift.x, g.y + shift.y });
    // The bound keeps four times the pen position within int for the casts below; a glyph beyond
    // it is skipped alone.
    if (!std::isfinite(pen.x) || !std::isfinite(pen.y) || std::abs(pen.x) > 1e7 || std::abs(pen.y) > 1e7) continue;
    if (img.bitmap) {
      bitmaps.push_back({ SurfacePtr(cairo_surface_reference(img.bitmap.get())),
          Affine::translate(g.x, g.y) * glyph_xf * Affine::scale(run.font_size) *
              Affine::translate(img.bitmap_left, img.bitmap_top) * Affine::scale(img.bitmap_scale) });
      continue;
    }
    if (img.outline.empty()) continue;
    // Quarter-pixel pen positions keep spacing even at small sizes.
    const double qx = std::floor(pen.x * 4 + 0.5), qy = std::floor(pen.y * 4 + 0.5);
    const int ix = int(std::floor(qx / 4)), iy = int(std::floor(qy / 4));
    const raster::GlyphMask& mask = faces.mask(face,
        { g.id, pixel_size, shape, std::uint8_t(int(qx) - ix * 4), std::uint8_t(int(qy) - iy * 4) }, img);
    // Blended at once, since looking up the next mask may drop this one.
    blend(mask, ix + mask.left, iy + mask.top);
    if (mask.w > 0 && mask.h > 0) placed.push_back({ &mask, ix + mask.left, iy + mask.top });
  }
  // Colour bitmaps are drawn through Cairo each time; a mask looked up after an earlier one of
  // this run was dropped leaves that earlier reference dangling.
  if (bitmaps.empty() && faces.evictions() == evictions) run_masks.store(key, glyphs, std::move(placed), evictions);
  cairo_surface_mark_dirty(c.image());
  draw_bitmaps(c.cr(), bitmaps, to_affine(run.transform), c.base(), color.a);
}

void Rasterizer::Impl::draw_bitmaps(cairo_t* cr, const std::vector<Bitmap>& bitmaps, const Affine& run_transform,
    const Affine& base, float alpha) {
  // Scaled images: Cairo fits their sampling to the drawn extents.
  if (!bitmaps.empty()) offset_sensitive = offset_sensitive || banded;
  for (const Bitmap& b : bitmaps) {
    const Affine full = base * run_transform * b.at;
    if (!invertible(full)) continue;
    cairo_save(cr);
    const cairo_matrix_t bm = raster::to_cairo(full);
    cairo_set_matrix(cr, &bm);
    cairo_set_source_surface(cr, b.s.get(), 0, 0);
    // The filter belongs to the pattern that setting the source has just made, so it must be set
    // after it.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(b.s.get()), cairo_image_surface_get_height(b.s.get()));
    // Painting has no shape of its own; the clip confines it to the bitmap, and the restore lifts
    // it again.
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0f, 1.0f));
    cairo_restore(cr);
  }
}

}  // namespace vector
