// Layers: opening one over the bounds of its clip, and compositing it back when it ends.
#include "raster/rasterizer_state.hpp"

namespace vector {

using namespace raster;

// Opens the layer in one of three ways: as a window straight onto the parent's pixels, on a canvas
// of its own covering the rows the parent holds, or on a 1 × 1 scrap when nothing of it would
// show. Success pushes exactly one layer, for end_layer to pop; failure pushes none.
bool Rasterizer::Impl::begin_layer(Replay& r, LayerKind kind) {
  if (!r.has(3)) return false;
  OpenLayer layer;
  layer.kind = kind;
  // Values past the last enumerator are lowered to it, so the cast cannot leave the enum's range.
  layer.blend.mix = static_cast<Mix>(std::min<std::uint32_t>(r.u(), std::uint32_t(Mix::Luminosity)));
  layer.blend.compose = static_cast<Compose>(std::min<std::uint32_t>(r.u(), std::uint32_t(Compose::PlusLighter)));
  layer.alpha = std::clamp(r.f(), 0.0f, 1.0f);
  layer.clip = segs;
  layer.clip_transform = r.transform();
  layer.clip_rule = style_fill_rule(r.style()) == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
  const Canvas& parent = top();
  // A layer whose clip reaches no pixel this rendering writes changes nothing that is kept.
  const bool unseen = !drawing_discarded() && !segs.empty() && invertible(layer.clip_transform) &&
                      !reaches(parent, raster::segs_bounds(segs, parent.full_base() * layer.clip_transform));
  // Where the layer lies in its parent's whole canvas, and which of those rows the parent holds.
  bool held = true;
  // Drawing straight into the parent can replace compositing only if there is nothing to apply at
  // the end: full alpha, the default blend and a clip that falls on whole pixels. A layer nested
  // inside also rules it out.
  if (kind == LayerKind::Normal && !unseen && layer.alpha == 1.0f && layer.blend == BlendMode {} &&
      layer.clip_rule == CAIRO_FILL_RULE_WINDING && !drawing_discarded() && invertible(layer.clip_transform)) {
    if (const auto px = raster::pixel_rect(segs, parent.full_base() * layer.clip_transform); px && no_layer_inside()) {
      const Rect in = px->intersect({ 0, 0, double(parent.fw), double(parent.fh) });
      if (!in.is_empty()) {
        const int x = int(in.x0), y = int(in.y0);
        const int w = int(in.x1) - x, h = int(in.y1) - y;
        // For a parent holding rows 100 to 149, a layer at y = 90 of height 30 keeps rows 100 to
        // 119. If no row is left, held turns false and the layer gets the scrap canvas.
        const int rows0 = std::max(y, parent.row0()), rows1 = std::min(y + h, parent.row0() + parent.h);
        held = rows1 > rows0;
        if (held) {
          const int stride = cairo_image_surface_get_stride(parent.image());
          cairo_surface_flush(parent.image());
          unsigned char* origin = cairo_image_surface_get_data(parent.image()) +
                                  std::ptrdiff_t(rows0 - parent.row0()) * stride + std::ptrdiff_t(x) * 4;
          // The surface borrows the parent's memory and stride, so the parent's surface must
          // outlive it.
          layer.canvas.surface.reset(cairo_image_surface_create_for_data(origin, CAIRO_FORMAT_ARGB32, w, rows1 - rows0, stride));
          if (cairo_surface_status(layer.canvas.image()) != CAIRO_STATUS_SUCCESS) return false;
          // place describes the whole layer; oy and h are then narrowed to the held rows, so this
          // order matters.
          layer.canvas.place(parent.fx + x, parent.fy + y, w, h);
          layer.canvas.oy = parent.fy + rows0;
          layer.canvas.h = rows1 - rows0;
          layer.window = true;
          layer.canvas.in_target = parent.in_target;
          if (!layer.canvas.open()) return false;
          layers.push_back(std::move(layer));
          return true;
        }
      }
    }
  }
  Rect box { 0, 0, 0, 0 };
  if (held && !drawing_discarded() && !segs.empty() && invertible(layer.clip_transform)) {
    box = raster::segs_bounds(segs, layer.clip_transform)
              .intersect({ double(parent.fx), double(parent.fy), double(parent.fx + parent.fw), double(parent.fy + parent.fh) });
  }
  // Checked before the casts to int below, which are undefined for values that are not finite.
  bool drawn = !unseen && !box.is_empty() && std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) &&
               std::isfinite(box.y1);
  int x0 = 0, y0 = 0, w = 1, h = 1, rows0 = 0, rows1 = 1;
  if (drawn) {
    // Rounded outwards to whole pixels: 10.2 to 20.1 becomes x0 = 10 and w = 11.
    x0 = int(std::floor(box.x0));
    y0 = int(std::floor(box.y0));
    w = int(std::ceil(box.x1)) - x0;
    h = int(std::ceil(box.y1)) - y0;
    rows0 = std::max(y0, parent.oy);
    rows1 = std::min(y0 + h, parent.oy + parent.h);
    drawn = rows1 > rows0;
  }
  if (!drawn) {
    // Nothing of it lands in the pixels this rendering holds: a scrap canvas takes the drawing.
    layer.empty = true;
    // The layer is still pushed, so drawing inside it has a target and its end finds a match.
    if (!open_layer_canvas(layer, 0, 0, 1, 1)) return false;
  } else {
    if (!open_layer_canvas(layer, x0, rows0, w, rows1 - rows0)) return false;
    // The canvas was placed by its held rows alone; its whole top and height are put back here.
    layer.canvas.fy = y0;
    layer.canvas.fh = h;
  }
  layers.push_back(std::move(layer));
  return true;
}

// Looks ahead from the current draw to the next layer tag: a begin means nesting, an end means
// none.
bool Rasterizer::Impl::no_layer_inside() const {
  for (std::size_t i = draw_index_ + 1; i < encoding_->draw_tags.size(); ++i) {
    const DrawKind k = draw_kind(encoding_->draw_tags[i]);
    if (k == DrawKind::BeginLayer) return false;
    if (k == DrawKind::EndLayer) return true;
  }
  return true;  // left open to the end of the scene
}

namespace {
// Enough for the layers a screen keeps open at once, nested ones included.
constexpr std::size_t SPARE_LAYERS = 8;
}  // namespace

// Gives the layer cleared memory, from a spare if one is large enough, and wraps a surface around
// it. The memory belongs to the layer and must outlive the canvas.
bool Rasterizer::Impl::open_layer_canvas(OpenLayer& layer, int x0, int y0, int w, int h) {
  const std::size_t words = std::size_t(w) * std::size_t(h);
  // The smallest spare that holds the layer, so large ones stay for large layers.
  auto best = spare_layers.end();
  for (auto it = spare_layers.begin(); it != spare_layers.end(); ++it) {
    // With spares of 100, 400 and 900 words, a layer needing 300 takes the 400.
    if (it->capacity() >= words && (best == spare_layers.end() || it->capacity() < best->capacity())) best = it;
  }
  if (best != spare_layers.end()) {
    layer.memory = std::move(*best);
    spare_layers.erase(best);
  }
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w);
  // The memory is packed words without row padding, so any other stride would not fit it.
  if (stride != w * 4) return false;
  try {
    // Clears every word to transparent, old contents of a spare included, and allocates only when
    // the capacity falls short.
    layer.memory.assign(words, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  layer.canvas.surface.reset(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(layer.memory.data()), CAIRO_FORMAT_ARGB32, w, h, stride));
  if (cairo_surface_status(layer.canvas.image()) != CAIRO_STATUS_SUCCESS) return false;
  layer.canvas.place(x0, y0, w, h);
  return layer.canvas.open();
}

// Draws the clip's antialiased coverage at the size of the layer's held canvas, for the blends
// done pixel by pixel in end_layer.
SurfacePtr Rasterizer::Impl::clip_mask(const OpenLayer& l) {
  SurfacePtr mask = make_image_surface(CAIRO_FORMAT_A8, l.canvas.w, l.canvas.h);
  if (!mask) return nullptr;
  {
    const ContextPtr cr(cairo_create(mask.get()));
    const cairo_matrix_t m = raster::to_cairo(l.canvas.base() * l.clip_transform);
    cairo_set_matrix(cr.get(), &m);
    if (raster::emit_path(cr.get(), l.clip)) {
      cairo_set_fill_rule(cr.get(), l.clip_rule);
      cairo_fill(cr.get());
    }
  }
  cairo_surface_flush(mask.get());
  return mask;
}

// Composites the innermost layer into the one below it, through Cairo where it has an operator for
// the blend and otherwise through a clip mask, then keeps its memory for later layers.
void Rasterizer::Impl::end_layer() {
  if (layers.empty()) return;
  OpenLayer l = std::move(layers.back());
  layers.pop_back();
  Canvas& p = top();
  // A window's drawing is already in the parent's pixels, so Cairo only has to be told they
  // changed.
  if (l.window) {
    cairo_surface_flush(l.canvas.image());
    l.canvas.release();
    cairo_surface_mark_dirty(p.image());
    return;
  }
  if (!l.empty && !drawing_discarded()) {
    cairo_surface_flush(l.canvas.image());
    const auto op = cairo_op(l.blend);
    if (l.kind == LayerKind::Normal && op) {
      cairo_t* cr = p.cr();
      cairo_save(cr);
      const cairo_matrix_t m = raster::to_cairo(p.base() * l.clip_transform);
      cairo_set_matrix(cr, &m);
      if (raster::emit_path(cr, l.clip)) {
        cairo_set_fill_rule(cr, l.clip_rule);
        cairo_clip(cr);
        // The clip stays where it was set when the matrix changes. The layer is then placed in
        // plain pixels: ox = 130 over a parent at 100 lands at 30.
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, l.canvas.image(), l.canvas.ox - p.ox, l.canvas.oy - p.oy);
        cairo_set_operator(cr, *op);
        cairo_paint_with_alpha(cr, l.alpha);
      }
      cairo_restore(cr);
    } else if (const SurfacePtr mask = clip_mask(l)) {
      cairo_surface_flush(p.image());
      const raster::PixelTarget dst = p.pixels();
      const raster::PixelTarget src = l.canvas.pixels();
      // No clipping is done here: begin_layer has already cut the canvas to the parent's extent
      // and held rows, so the region lies inside both.
      const raster::LayerRegion region {
        dst.pixels + std::ptrdiff_t(l.canvas.oy - p.oy) * dst.stride + (l.canvas.ox - p.ox), dst.stride,
        src.pixels, src.stride, cairo_image_surface_get_data(mask.get()), cairo_image_surface_get_stride(mask.get()),
        l.canvas.w, l.canvas.h };
      if (l.kind == LayerKind::LuminanceMask) {
        raster::apply_luminance_mask(region, l.alpha);
      } else {
        raster::blend_layer(region, l.blend, l.alpha);
      }
      cairo_surface_mark_dirty(p.image());
    }
  }
  // The surface points into l.memory, so it is released before that memory is handed on.
  l.canvas.release();
  if (l.memory.capacity() > 0) {
    if (spare_layers.size() >= SPARE_LAYERS) {
      // The smallest spare makes room.
      auto smallest = std::min_element(spare_layers.begin(), spare_layers.end(),
          [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
      // With the pool full and its smallest spare at 100 words, a block of 50 or 100 is freed,
      // while one of 200 takes that spare's place.
      if (smallest->capacity() >= l.memory.capacity()) return;
      spare_layers.erase(smallest);
    }
    spare_layers.push_back(std::move(l.memory));
  }
}

}  // namespace vector
