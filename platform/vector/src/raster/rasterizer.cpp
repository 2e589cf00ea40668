#include "vector/rasterizer.hpp"

#include <cairo.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "raster/blur_rect.hpp"
#include "raster/compositing.hpp"
#include "raster/face_cache.hpp"
#include "raster/path.hpp"

namespace vector {

std::string_view message(RenderError e) {
  switch (e) {
  case RenderError::InvalidSize: return "invalid target size";
  case RenderError::OutOfMemory: return "out of memory for the target image";
  case RenderError::MalformedScene: return "malformed scene encoding";
  }
  return "unknown error";
}

namespace {

using raster::Seg;

constexpr std::size_t kMaxFaces = 16;
constexpr std::size_t kMaxImages = 256;

bool invertible(const Affine& a) {
  const double d = a.determinant();
  return d != 0 && std::isfinite(d) && std::isfinite(a.m[4]) && std::isfinite(a.m[5]);
}

// Largest stretch of the transform, to grow device-space bounds by a stroke's reach.
double stretch(const Affine& a) {
  return std::sqrt(a.m[0] * a.m[0] + a.m[1] * a.m[1] + a.m[2] * a.m[2] + a.m[3] * a.m[3]);
}

// One drawing surface: the target image or an open layer; (ox, oy) is its place in the target.
struct Canvas {
  cairo_surface_t* surface { nullptr };
  cairo_t* cr { nullptr };
  int ox { 0 };
  int oy { 0 };
  int w { 0 };
  int h { 0 };

  [[nodiscard]] Affine base() const { return Affine::translate(-ox, -oy); }
  [[nodiscard]] raster::PixelTarget pixels() const {
    return { reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface)),
      cairo_image_surface_get_stride(surface) / 4, w, h };
  }
  void destroy() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    cr = nullptr;
    surface = nullptr;
  }
};

struct OpenLayer {
  Canvas canvas;
  LayerKind kind { LayerKind::Normal };
  BlendMode blend;
  float alpha { 1 };
  std::vector<Seg> clip;
  Affine clip_transform;
  cairo_fill_rule_t clip_rule { CAIRO_FILL_RULE_WINDING };
  bool empty { false };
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
      Seg s { tag, {} };
      for (int i = 0; i < words; ++i) {
        s.p[i] = std::bit_cast<float>(e.path_data[pd++]);
      }
      segs.push_back(s);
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

raster::PremulF premul(Color c) {
  const float a = std::clamp(c.a, 0.0f, 1.0f);
  return { std::clamp(c.r, 0.0f, 1.0f) * a, std::clamp(c.g, 0.0f, 1.0f) * a, std::clamp(c.b, 0.0f, 1.0f) * a, a };
}

// ARGB32 premultiplied copy of image data.
cairo_surface_t* convert_image(const ImageData& img) {
  if (!img.pixels || img.pixels->size() < std::size_t(img.width) * img.height * 4 || img.width > 32767 ||
      img.height > 32767) {
    return nullptr;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(img.width), int(img.height));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  unsigned char* dst = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const std::uint8_t* src = img.pixels->data();
  const bool bgra = img.format == ImageFormat::Bgra8;
  const bool straight = img.alpha_type == AlphaType::Straight;
  for (std::uint32_t y = 0; y < img.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(dst + std::ptrdiff_t(y) * stride);
    for (std::uint32_t x = 0; x < img.width; ++x) {
      const std::uint8_t* p = src + (std::size_t(y) * img.width + x) * 4;
      std::uint32_t r = bgra ? p[2] : p[0], g = p[1], b = bgra ? p[0] : p[2], a = p[3];
      if (straight) {
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      } else {
        r = std::min(r, a);
        g = std::min(g, a);
        b = std::min(b, a);
      }
      row[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

}  // namespace

struct Rasterizer::Impl {
  raster::FaceCache faces { kMaxFaces };
  struct ImageEntry {
    cairo_surface_t* surface { nullptr };
    bool used { false };
  };
  std::unordered_map<std::uint64_t, ImageEntry> images;
  std::vector<OpenLayer> layers;
  Canvas root;
  std::vector<Seg> segs;
  std::vector<std::uint32_t> scratch;

  ~Impl() {
    for (auto& [id, e] : images) cairo_surface_destroy(e.surface);
  }

  Canvas& top() { return layers.empty() ? root : layers.back().canvas; }
  [[nodiscard]] bool drawing_discarded() const { return !layers.empty() && layers.back().empty; }

  cairo_surface_t* image_surface(const ImageData& img) {
    auto it = images.find(img.id);
    if (it == images.end()) {
      if (images.size() >= kMaxImages) {
        std::erase_if(images, [](auto& kv) {
          if (kv.second.used) return false;
          cairo_surface_destroy(kv.second.surface);
          return true;
        });
      }
      cairo_surface_t* s = convert_image(img);
      if (!s) return nullptr;
      it = images.emplace(img.id, ImageEntry { s, false }).first;
    }
    it->second.used = true;
    return it->second.surface;
  }

  // Sets the brush as the context's source; the context's matrix must already be the shape's.
  // `device_box` bounds what will be painted (canvas pixels), for brushes computed per pixel.
  // Returns a surface to destroy after painting, or false when nothing should be painted.
  bool set_source(Canvas& c, const BrushDesc& b, const Affine& shape_to_canvas, const Rect& device_box,
      cairo_surface_t*& temp) {
    cairo_t* cr = c.cr;
    temp = nullptr;
    switch (b.kind) {
    case BrushKind::Solid:
      cairo_set_source_rgba(cr, b.solid.r, b.solid.g, b.solid.b, std::clamp(b.solid.a, 0.0f, 1.0f));
      return b.solid.a > 0;
    case BrushKind::Radial: {
      if (!invertible(b.transform)) return false;
      cairo_pattern_t* p = cairo_pattern_create_radial(b.geom[0], b.geom[1], b.geom[2], b.geom[3], b.geom[4], b.geom[5]);
      for (std::uint32_t i = b.patch->stops_begin; i < b.patch->stops_end; ++i) {
        const ColorStop& s = resources_->color_stops[i];
        cairo_pattern_add_color_stop_rgba(p, s.offset, s.color.r, s.color.g, s.color.b, s.color.a * b.alpha);
      }
      cairo_pattern_set_extend(p, cairo_extend(b.patch->extend));
      const cairo_matrix_t m = raster::to_cairo(b.transform.inverse());
      cairo_pattern_set_matrix(p, &m);
      cairo_set_source(cr, p);
      cairo_pattern_destroy(p);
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
      temp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
      if (cairo_surface_status(temp) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(temp);
        temp = nullptr;
        return false;
      }
      cairo_surface_flush(temp);
      const raster::PixelTarget t { reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(temp)),
        cairo_image_surface_get_stride(temp) / 4, w, h };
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
      cairo_surface_mark_dirty(temp);
      cairo_matrix_t keep;
      cairo_get_matrix(cr, &keep);
      cairo_identity_matrix(cr);
      cairo_set_source_surface(cr, temp, x0, y0);
      cairo_set_matrix(cr, &keep);
      return true;
    }
    case BrushKind::Image: {
      if (!b.image || !invertible(b.transform)) return false;
      cairo_surface_t* s = image_surface(*b.image);
      if (!s) return false;
      cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
      cairo_pattern_set_extend(p, b.image_extend == Extend::Pad ? CAIRO_EXTEND_PAD : cairo_extend(b.image_extend));
      cairo_pattern_set_filter(p, b.quality == ImageQuality::Nearest ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
      const cairo_matrix_t m = raster::to_cairo(b.transform.inverse());
      cairo_pattern_set_matrix(p, &m);
      cairo_set_source(cr, p);
      cairo_pattern_destroy(p);
      return b.alpha > 0;
    }
    }
    return false;
  }

  // Paints the current path with the current source, honouring a brush alpha Cairo's gradient
  // stops could not carry (images).
  static void paint_path(cairo_t* cr, bool stroke, float alpha) {
    if (alpha >= 1.0f) {
      stroke ? cairo_stroke(cr) : cairo_fill(cr);
      return;
    }
    cairo_push_group(cr);
    stroke ? cairo_stroke(cr) : cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
  }

  void finish_source(cairo_t* cr, cairo_surface_t* temp) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    if (temp) cairo_surface_destroy(temp);
  }

  bool draw_shape(Replay& r, bool stroke, BrushKind kind) {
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
    cairo_t* cr = c.cr;
    const cairo_matrix_t cm = raster::to_cairo(m);
    cairo_set_matrix(cr, &cm);
    Rect box = raster::segs_bounds(segs, m);
    if (stroke) {
      const double reach = style_line_width(st) / 2 * std::max(style_miter_limit(st), 1.0) * stretch(m) + 2;
      box = { box.x0 - reach, box.y0 - reach, box.x1 + reach, box.y1 + reach };
    }
    cairo_surface_t* temp = nullptr;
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

  bool begin_layer(Replay& r, LayerKind kind) {
    if (!r.has(3)) return false;
    OpenLayer layer;
    layer.kind = kind;
    layer.blend.mix = static_cast<Mix>(std::min<std::uint32_t>(r.u(), std::uint32_t(Mix::Luminosity)));
    layer.blend.compose = static_cast<Compose>(std::min<std::uint32_t>(r.u(), std::uint32_t(Compose::PlusLighter)));
    layer.alpha = std::clamp(r.f(), 0.0f, 1.0f);
    layer.clip = segs;
    layer.clip_transform = r.transform();
    layer.clip_rule = style_fill_rule(r.style()) == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
    const Canvas& parent = top();
    Rect box { 0, 0, 0, 0 };
    if (!drawing_discarded() && !segs.empty() && invertible(layer.clip_transform)) {
      box = raster::segs_bounds(segs, layer.clip_transform)
                .intersect({ double(parent.ox), double(parent.oy), double(parent.ox + parent.w), double(parent.oy + parent.h) });
    }
    int x0 = 0, y0 = 0, w = 1, h = 1;
    if (box.is_empty() || !std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1)) {
      layer.empty = true;
    } else {
      x0 = int(std::floor(box.x0));
      y0 = int(std::floor(box.y0));
      w = int(std::ceil(box.x1)) - x0;
      h = int(std::ceil(box.y1)) - y0;
    }
    layer.canvas.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    layer.canvas.cr = cairo_create(layer.canvas.surface);
    layer.canvas.ox = x0;
    layer.canvas.oy = y0;
    layer.canvas.w = w;
    layer.canvas.h = h;
    if (cairo_status(layer.canvas.cr) != CAIRO_STATUS_SUCCESS) {
      layer.canvas.destroy();
      return false;
    }
    layers.push_back(std::move(layer));
    return true;
  }

  // Coverage of the layer's clip over the layer's pixels.
  cairo_surface_t* clip_mask(const OpenLayer& l) {
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, l.canvas.w, l.canvas.h);
    cairo_t* cr = cairo_create(mask);
    const cairo_matrix_t m = raster::to_cairo(l.canvas.base() * l.clip_transform);
    cairo_set_matrix(cr, &m);
    if (raster::emit_path(cr, l.clip)) {
      cairo_set_fill_rule(cr, l.clip_rule);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    return mask;
  }

  void end_layer() {
    if (layers.empty()) return;
    OpenLayer l = std::move(layers.back());
    layers.pop_back();
    Canvas& p = top();
    if (!l.empty && !drawing_discarded()) {
      cairo_surface_flush(l.canvas.surface);
      const auto op = cairo_op(l.blend);
      if (l.kind == LayerKind::Normal && op) {
        cairo_t* cr = p.cr;
        cairo_save(cr);
        const cairo_matrix_t m = raster::to_cairo(p.base() * l.clip_transform);
        cairo_set_matrix(cr, &m);
        if (raster::emit_path(cr, l.clip)) {
          cairo_set_fill_rule(cr, l.clip_rule);
          cairo_clip(cr);
          cairo_identity_matrix(cr);
          cairo_set_source_surface(cr, l.canvas.surface, l.canvas.ox - p.ox, l.canvas.oy - p.oy);
          cairo_set_operator(cr, *op);
          cairo_paint_with_alpha(cr, l.alpha);
        }
        cairo_restore(cr);
      } else {
        cairo_surface_t* mask = clip_mask(l);
        cairo_surface_flush(p.surface);
        const raster::PixelTarget dst = p.pixels();
        const raster::PixelTarget src = l.canvas.pixels();
        const raster::LayerRegion region {
          dst.pixels + std::ptrdiff_t(l.canvas.oy - p.oy) * dst.stride + (l.canvas.ox - p.ox), dst.stride,
          src.pixels, src.stride, cairo_image_surface_get_data(mask), cairo_image_surface_get_stride(mask),
          l.canvas.w, l.canvas.h };
        if (l.kind == LayerKind::LuminanceMask) {
          raster::apply_luminance_mask(region, l.alpha);
        } else {
          raster::blend_layer(region, l.blend, l.alpha);
        }
        cairo_surface_mark_dirty(p.surface);
        cairo_surface_destroy(mask);
      }
    }
    l.canvas.destroy();
  }

  bool blur_rect(Replay& r) {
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
      cairo_set_matrix(c.cr, &cm);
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
      cairo_set_source_rgba(c.cr, color.r, color.g, color.b, std::clamp(color.a, 0.0f, 1.0f));
      if (raster::emit_path(c.cr, tmp)) cairo_fill(c.cr);
      cairo_new_path(c.cr);
      return true;
    }
    cairo_surface_flush(c.surface);
    raster::draw_blurred_rounded_rect(c.pixels(), m, rect, radius, sigma, premul(color));
    cairo_surface_mark_dirty(c.surface);
    return true;
  }

  bool glyph_run(Replay& r, BrushKind kind) {
    const Patch* patch = r.next_patch(PatchKind::GlyphRun);
    const auto& res = r.e.resources;
    if (!patch || patch->glyph_run >= res.glyph_runs.size() || patch->glyph_run >= res.fonts.size()) return false;
    const GlyphRunRecord& run = res.glyph_runs[patch->glyph_run];
    if (run.glyphs_end > res.glyphs.size() || run.coords_end > res.normalized_coords.size() ||
        run.glyphs_begin > run.glyphs_end || run.coords_begin > run.coords_end) {
      return false;
    }
    const auto brush = decode_brush(r, kind);
    if (!brush) return false;
    if (drawing_discarded()) return true;
    Canvas& c = top();
    const Affine m = c.base() * to_affine(run.transform);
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
      draw_glyph_masks(c, r.e.resources, run, *face, m, glyph_xf, premul(brush->solid));
      return true;
    }
    cairo_t* cr = c.cr;
    const cairo_matrix_t cm = raster::to_cairo(m);
    cairo_set_matrix(cr, &cm);
    cairo_new_path(cr);
    std::vector<Bitmap> bitmaps;
    const double size = run.font_size;
    for (std::uint32_t i = run.glyphs_begin; i < run.glyphs_end; ++i) {
      const Glyph& g = res.glyphs[i];
      const raster::GlyphImage& img = faces.glyph(*face, g.id);
      const Affine at = Affine::translate(g.x, g.y) * glyph_xf * Affine::scale(size);
      if (!img.outline.empty()) {
        if (!raster::append_path(cr, img.outline, at)) return true;
      } else if (img.bitmap) {
        bitmaps.push_back({ img.bitmap,
            at * Affine::translate(img.bitmap_left, img.bitmap_top) * Affine::scale(img.bitmap_scale) });
      }
    }
    Rect box { 0, 0, double(c.w), double(c.h) };
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    cairo_path_t* path = cairo_copy_path(cr);
    {
      const Rect ext = raster::segs_bounds({ Seg { PathTag::MoveTo, { float(x0), float(y0) } },
                                              Seg { PathTag::MoveTo, { float(x1), float(y0) } },
                                              Seg { PathTag::MoveTo, { float(x0), float(y1) } },
                                              Seg { PathTag::MoveTo, { float(x1), float(y1) } } },
          m);
      const double grow = embolden ? run.embolden * size * stretch(m) / 2 : 0;
      box = Rect { ext.x0 - grow, ext.y0 - grow, ext.x1 + grow, ext.y1 + grow }.intersect(box);
    }
    cairo_surface_t* temp = nullptr;
    if (set_source(c, *brush, m, { box.x0 - 2, box.y0 - 2, box.x1 + 2, box.y1 + 2 }, temp)) {
      cairo_new_path(cr);
      cairo_append_path(cr, path);
      if (embolden) {
        // The fill and the stroke around it are one shape: drawn with SOURCE into a group they
        // make their union at the brush's own alpha, never a darker overlap.
        cairo_push_group(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_fill(cr);
        cairo_append_path(cr, path);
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
    cairo_path_destroy(path);
    cairo_new_path(cr);
    finish_source(cr, temp);
    const float alpha = brush->kind == BrushKind::Solid ? brush->solid.a : brush->alpha;
    draw_bitmaps(cr, bitmaps, Affine::identity(), m, alpha);
    return true;
  }

  void draw_glyph_masks(Canvas& c, const Resources& res, const GlyphRunRecord& run, raster::FaceCache::Face& face,
      const Affine& m, const Affine& glyph_xf, const raster::PremulF& color) {
    const std::array<float, 4> shape { float(glyph_xf.m[0]), float(glyph_xf.m[1]), float(glyph_xf.m[2]), float(glyph_xf.m[3]) };
    const Vec2 shift { glyph_xf.m[4], glyph_xf.m[5] };
    const float pixel_size = static_cast<float>(run.font_size * m.m[0]);
    const std::uint32_t src = raster::pack(color);
    if ((src >> 24) == 0) return;
    cairo_surface_flush(c.surface);
    const raster::PixelTarget t = c.pixels();
    std::vector<Bitmap> bitmaps;
    for (std::uint32_t i = run.glyphs_begin; i < run.glyphs_end; ++i) {
      const Glyph& g = res.glyphs[i];
      const raster::GlyphImage& img = faces.glyph(face, g.id);
      const Point pen = m.apply(Point { g.x + shift.x, g.y + shift.y });
      if (!std::isfinite(pen.x) || !std::isfinite(pen.y) || std::abs(pen.x) > 1e7 || std::abs(pen.y) > 1e7) continue;
      if (img.bitmap) {
        bitmaps.push_back({ img.bitmap, Affine::translate(g.x, g.y) * glyph_xf * Affine::scale(run.font_size) *
                Affine::translate(img.bitmap_left, img.bitmap_top) * Affine::scale(img.bitmap_scale) });
        continue;
      }
      if (img.outline.empty()) continue;
      // Quarter-pixel pen positions keep spacing even at small sizes.
      const double qx = std::floor(pen.x * 4 + 0.5), qy = std::floor(pen.y * 4 + 0.5);
      const int ix = int(std::floor(qx / 4)), iy = int(std::floor(qy / 4));
      const raster::GlyphMask& mask = faces.mask(face,
          { g.id, pixel_size, shape, std::uint8_t(int(qx) - ix * 4), std::uint8_t(int(qy) - iy * 4) }, img);
      const int gx0 = std::max(ix + mask.left, 0), gy0 = std::max(iy + mask.top, 0);
      const int gx1 = std::min(ix + mask.left + mask.w, t.width), gy1 = std::min(iy + mask.top + mask.h, t.height);
      for (int y = gy0; y < gy1; ++y) {
        const std::uint8_t* row = mask.coverage.data() + std::size_t(y - iy - mask.top) * mask.w + (gx0 - ix - mask.left);
        raster::over8_row(t.pixels + std::ptrdiff_t(y) * t.stride + gx0, src, row, gx1 - gx0);
      }
    }
    cairo_surface_mark_dirty(c.surface);
    draw_bitmaps(c.cr, bitmaps, to_affine(run.transform), c.base(), color.a);
  }

  struct Bitmap {
    cairo_surface_t* s;
    Affine at;
  };

  // Colour bitmaps keep their own colours; only the brush's opacity applies.
  static void draw_bitmaps(cairo_t* cr, const std::vector<Bitmap>& bitmaps, const Affine& run_transform,
      const Affine& base, float alpha) {
    for (const Bitmap& b : bitmaps) {
      const Affine full = base * run_transform * b.at;
      if (!invertible(full)) continue;
      cairo_save(cr);
      const cairo_matrix_t bm = raster::to_cairo(full);
      cairo_set_matrix(cr, &bm);
      cairo_set_source_surface(cr, b.s, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(b.s), cairo_image_surface_get_height(b.s));
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0f, 1.0f));
      cairo_restore(cr);
    }
  }

  bool replay(const Encoding& e) {
    resources_ = &e.resources;
    Replay r { e };
    for (std::uint32_t tag : e.draw_tags) {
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

  const Resources* resources_ { nullptr };
};

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
Rasterizer::~Rasterizer() = default;
Rasterizer::Rasterizer(Rasterizer&&) noexcept = default;
Rasterizer& Rasterizer::operator=(Rasterizer&&) noexcept = default;

std::size_t Rasterizer::cached_faces() const { return impl_->faces.size(); }
std::size_t Rasterizer::cached_images() const { return impl_->images.size(); }

void Rasterizer::mark_image_dirty(std::uint64_t image_id) {
  if (auto it = impl_->images.find(image_id); it != impl_->images.end()) {
    cairo_surface_destroy(it->second.surface);
    impl_->images.erase(it);
  }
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
  return render_into(scene, params, out.data, params.width * 4);
}

tl::expected<void, RenderError> Rasterizer::render_into(const Scene& scene, const RenderParams& params,
    std::span<std::uint8_t> memory, std::uint32_t bytes_per_row) {
  if (params.width == 0 || params.height == 0 || params.width > kMaxRenderSide || params.height > kMaxRenderSide ||
      bytes_per_row % 4 != 0 || bytes_per_row / 4 < params.width ||
      memory.size() < std::size_t(bytes_per_row) * (params.height - 1) + std::size_t(params.width) * 4 ||
      reinterpret_cast<std::uintptr_t>(memory.data()) % 4 != 0) {
    return tl::unexpected(RenderError::InvalidSize);
  }
  Impl& im = *impl_;
  const std::size_t words_per_row = bytes_per_row / 4;
  auto* words = reinterpret_cast<std::uint32_t*>(memory.data());
  const std::uint32_t base = raster::pack(premul(params.base_color));
  for (std::uint32_t y = 0; y < params.height; ++y) {
    std::fill_n(words + y * words_per_row, params.width, base);
  }
  im.root.surface = cairo_image_surface_create_for_data(memory.data(), CAIRO_FORMAT_ARGB32, int(params.width),
      int(params.height), int(bytes_per_row));
  im.root.cr = cairo_create(im.root.surface);
  im.root.ox = im.root.oy = 0;
  im.root.w = int(params.width);
  im.root.h = int(params.height);
  if (cairo_status(im.root.cr) != CAIRO_STATUS_SUCCESS) {
    im.root.destroy();
    return tl::unexpected(RenderError::OutOfMemory);
  }
  for (auto& [id, e] : im.images) e.used = false;
  const bool ok = im.replay(scene.encoding());
  while (!im.layers.empty()) im.end_layer();
  cairo_surface_flush(im.root.surface);
  im.root.destroy();
  // Images this frame did not use are let go, so the cache follows the scenes.
  std::erase_if(im.images, [](auto& kv) {
    if (kv.second.used) return false;
    cairo_surface_destroy(kv.second.surface);
    return true;
  });
  if (!ok) {
    return tl::unexpected(RenderError::MalformedScene);
  }
  // Cairo's native-endian ARGB words (B, G, R, A bytes here) to R, G, B, A bytes.
  static_assert(std::endian::native == std::endian::little);
  for (std::uint32_t y = 0; y < params.height; ++y) {
    std::uint32_t* row = words + y * words_per_row;
    for (std::uint32_t x = 0; x < params.width; ++x) {
      const std::uint32_t p = row[x];
      row[x] = (p >> 16 & 0xffu) | (p & 0xff00ff00u) | (p & 0xffu) << 16;
    }
  }
  return {};
}

}  // namespace vector
