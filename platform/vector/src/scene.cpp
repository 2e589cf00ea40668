/*
 * Records drawing calls into flat streams: path tags and coordinates, transforms, styles, draw
 * tags and 32-bit draw words, with side tables for stops, images, glyphs and fonts. A filled or
 * stroked shape writes its transform and style if they changed, then its path, its draw words and
 * last its draw tag. Each draw or layer command adds one path end and one draw tag, so the two
 * stay level. Patches refer to draw words and side tables by index, and appending a scene shifts
 * those indices. The cached transform and style must agree with the streams.
 */
#include "vector/scene.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vector {

namespace {

// Narrows to float and keeps the bit pattern, so that floats and plain integers can share one
// stream of words: 1.0 is stored as 0x3F800000.
std::uint32_t fbits(double v) { return std::bit_cast<std::uint32_t>(static_cast<float>(v)); }

void push_transform_words(std::vector<std::uint32_t>& out, const Affine& a) {
  for (double v : a.m) {
    out.push_back(fbits(v));
  }
}

// Writes tags and points straight into the encoding it refers to. The verb alone tells how many
// points follow a tag: one for a move or line, two for a quad, three for a cubic, none for a
// close.
struct PathWriter {
  Encoding& enc;
  // Counts tags of every verb, moves and closes included; end_path takes zero to mean an empty
  // path.
  std::uint32_t segments { 0 };

  void tag(PathTag t) {
    enc.path_tags.push_back(static_cast<std::uint8_t>(t));
    ++segments;
  }
  void pt(Point p) {
    enc.path_data.push_back(fbits(p.x));
    enc.path_data.push_back(fbits(p.y));
  }
  void move(Point p) { tag(PathTag::MoveTo), pt(p); }
  void line(Point p) { tag(PathTag::LineTo), pt(p); }
  void path(const BezPath& b) {
    for (const auto& el : b.elements()) {
      switch (el.verb) {
      case PathVerb::MoveTo: move(el.p[0]); break;
      case PathVerb::LineTo: line(el.p[0]); break;
      case PathVerb::QuadTo: tag(PathTag::QuadTo), pt(el.p[0]), pt(el.p[1]); break;
      case PathVerb::CubicTo: tag(PathTag::CubicTo), pt(el.p[0]), pt(el.p[1]), pt(el.p[2]); break;
      case PathVerb::ClosePath: tag(PathTag::Close); break;
      }
    }
  }
};

}  // namespace

// The streams and the cached transform and style have to go together: a cache that outlived its
// stream would make the next draw skip an entry the empty stream needs.
void Scene::reset() {
  *this = Scene {};
}

// Adds an entry only on a change, marked by a tag among the path tags, so it holds for the paths
// after it until the next such tag.
void Scene::set_transform(const Transform& t) {
  if (t == current_transform_) {
    return;
  }
  current_transform_ = t;
  enc_.path_tags.push_back(static_cast<std::uint8_t>(PathTag::Transform));
  enc_.transforms.push_back(t);
}

void Scene::set_style(const Style& s) {
  if (s == current_style_) {
    return;
  }
  current_style_ = s;
  enc_.path_tags.push_back(static_cast<std::uint8_t>(PathTag::Style));
  enc_.styles.push_back(s);
}

// A path without segments still gets its end tag, which keeps path ends level with draw tags, but
// it is left out of both counts.
void Scene::end_path(std::uint32_t segments) {
  enc_.path_tags.push_back(static_cast<std::uint8_t>(PathTag::PathEnd));
  if (segments > 0) {
    ++enc_.n_paths;
    enc_.n_path_segments += segments;
  }
}

void Scene::encode_shape(ShapeRef shape) {
  PathWriter w { enc_ };
  switch (shape.kind()) {
  case ShapeRef::Kind::Rect: {
    const Rect& r = shape.as<Rect>();
    w.move({ r.x0, r.y0 });
    w.line({ r.x1, r.y0 });
    w.line({ r.x1, r.y1 });
    w.line({ r.x0, r.y1 });
    // The close supplies the fourth edge, from x0, y1 back to x0, y0. A rectangle thus takes five
    // tags and eight coordinate words.
    w.tag(PathTag::Close);
    break;
  }
  case ShapeRef::Kind::RoundedRect: w.path(BezPath::from_rounded_rect(shape.as<RoundedRect>())); break;
  case ShapeRef::Kind::Circle: w.path(BezPath::from_circle(shape.as<Circle>())); break;
  case ShapeRef::Kind::Ellipse: w.path(BezPath::from_ellipse(shape.as<Ellipse>())); break;
  case ShapeRef::Kind::Line: w.path(BezPath::from_line(shape.as<Line>())); break;
  case ShapeRef::Kind::Path: w.path(shape.as<BezPath>()); break;
  }
  end_path(w.segments);
}

// Appends the brush's words and reports in `kind` which layout they have, for the caller to put in
// the draw tag. Words of the draw itself, such as a stroke's dashes, go in before this call.
void Scene::encode_brush(const Brush& brush, float alpha, const std::optional<Affine>& brush_transform, std::uint8_t& kind) {
  auto& dd = enc_.draw_data;
  auto& res = enc_.resources;
  const Affine bxf = brush_transform.value_or(Affine::identity());
  // A solid colour has no separate alpha word: a colour alpha of 0.5 drawn at 0.5 stores 0.25. The
  // brush transform is not written for it.
  auto solid = [&](Color c) {
    kind = static_cast<std::uint8_t>(BrushKind::Solid);
    dd.push_back(fbits(c.r));
    dd.push_back(fbits(c.g));
    dd.push_back(fbits(c.b));
    dd.push_back(fbits(c.a * alpha));
  };
  if (const auto* c = std::get_if<Color>(&brush)) {
    solid(*c);
  } else if (const auto* g = std::get_if<Gradient>(&brush)) {
    // A gradient without stops becomes a transparent solid instead of being dropped, because the
    // caller pushes a draw tag in any case and that tag needs its brush words.
    if (g->stops.empty()) {
      solid(Color { 0, 0, 0, 0 });
      return;
    }
    // The offset is taken before the brush's words are pushed, so it points at the alpha word. The
    // stops are named by a half-open range: three stops added after ten give 10 to 13.
    Patch patch { .kind = PatchKind::Ramp, .draw_data_offset = static_cast<std::uint32_t>(dd.size()) };
    patch.stops_begin = static_cast<std::uint32_t>(res.color_stops.size());
    res.color_stops.insert(res.color_stops.end(), g->stops.begin(), g->stops.end());
    patch.stops_end = static_cast<std::uint32_t>(res.color_stops.size());
    patch.extend = g->extend;
    res.patches.push_back(patch);
    dd.push_back(fbits(alpha));
    push_transform_words(dd, bxf);
    if (const auto* l = std::get_if<LinearGradient>(&g->kind)) {
      kind = static_cast<std::uint8_t>(BrushKind::Linear);
      for (double v : { l->start.x, l->start.y, l->end.x, l->end.y }) {
        dd.push_back(fbits(v));
      }
    } else if (const auto* r = std::get_if<RadialGradient>(&g->kind)) {
      kind = static_cast<std::uint8_t>(BrushKind::Radial);
      for (double v : { r->start_center.x, r->start_center.y, r->start_radius, r->end_center.x, r->end_center.y, r->end_radius }) {
        dd.push_back(fbits(v));
      }
    } else {
      const auto& s = std::get<SweepGradient>(g->kind);
      kind = static_cast<std::uint8_t>(BrushKind::Sweep);
      for (double v : { s.center.x, s.center.y, s.start_angle, s.end_angle }) {
        dd.push_back(fbits(v));
      }
    }
  } else {
    const auto& ib = std::get<ImageBrush>(brush);
    // The pointer is tested first because the other tests read through it. An image with no pixels
    // to sample is drawn as a transparent solid, for the same reason as a gradient without stops.
    if (!ib.image || ib.image->width == 0 || ib.image->height == 0 || !ib.image->pixels) {
      solid(Color { 0, 0, 0, 0 });
      return;
    }
    const ImageData& img = *ib.image;
    kind = static_cast<std::uint8_t>(BrushKind::Image);
    res.patches.push_back(Patch { .kind = PatchKind::Image,
        .draw_data_offset = static_cast<std::uint32_t>(dd.size()),
        .image_id = img.id,
        .format = img.format,
        .alpha_type = img.alpha_type,
        .width = img.width,
        .height = img.height });
    res.images.push_back(ib.image);
    enc_.flags |= HAS_IMAGES;
    dd.push_back(fbits(alpha * ib.alpha));
    push_transform_words(dd, bxf);
    dd.push_back(static_cast<std::uint32_t>(ib.extend));
    dd.push_back(static_cast<std::uint32_t>(ib.quality));
  }
}

void Scene::fill(FillRule rule, const Affine& transform, const Brush& brush, const std::optional<Affine>& brush_transform,
    ShapeRef shape) {
  set_transform(to_transform(transform));
  set_style(fill_style(rule));
  encode_shape(shape);
  std::uint8_t kind = 0;
  encode_brush(brush, 1.0f, brush_transform, kind);
  enc_.draw_tags.push_back(draw_tag(DrawKind::Fill, kind));
}

void Scene::stroke(const Stroke& style, const Affine& transform, const Brush& brush,
    const std::optional<Affine>& brush_transform, ShapeRef shape) {
  set_transform(to_transform(transform));
  set_style(stroke_style(style));
  encode_shape(shape);
  auto& dd = enc_.draw_data;
  // The count comes first so that the end of the dashes, and with it the start of the brush, can
  // be found. A pattern of 4, 2 takes four words: the count 2, the offset, 4 and 2.
  dd.push_back(static_cast<std::uint32_t>(style.dash_pattern.size()));
  dd.push_back(fbits(style.dash_offset));
  for (double d : style.dash_pattern) {
    dd.push_back(fbits(d));
  }
  std::uint8_t kind = 0;
  encode_brush(brush, 1.0f, brush_transform, kind);
  enc_.draw_tags.push_back(draw_tag(DrawKind::Stroke, kind));
}

void Scene::push_layer(BlendMode blend, float alpha, const Affine& transform, ShapeRef clip, FillRule clip_rule) {
  set_transform(to_transform(transform));
  set_style(fill_style(clip_rule));
  encode_shape(clip);
  enc_.draw_data.push_back(static_cast<std::uint32_t>(blend.mix));
  enc_.draw_data.push_back(static_cast<std::uint32_t>(blend.compose));
  // An infinite or NaN alpha counts as opaque, while finite values are clamped: 1.5 gives 1 and
  // −0.2 gives 0. The finite test is needed because clamp would pass NaN through.
  enc_.draw_data.push_back(fbits(std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f));
  enc_.draw_tags.push_back(draw_tag(DrawKind::BeginLayer, static_cast<std::uint8_t>(LayerKind::Normal)));
  // Totals the layers begun and is not lowered by pop_layer, unlike the open count after it.
  ++enc_.n_clips;
  ++enc_.n_open_clips;
}

// Lays out its words as push_layer does, with the blend and clip rule fixed; the layer kind in the
// tag and the flag set it apart.
void Scene::push_luminance_mask_layer(float alpha, const Affine& transform, ShapeRef clip) {
  set_transform(to_transform(transform));
  set_style(fill_style(FillRule::NonZero));
  encode_shape(clip);
  enc_.draw_data.push_back(static_cast<std::uint32_t>(Mix::Normal));
  enc_.draw_data.push_back(static_cast<std::uint32_t>(Compose::SrcOver));
  enc_.draw_data.push_back(fbits(std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 1.0f) : 1.0f));
  enc_.draw_tags.push_back(draw_tag(DrawKind::BeginLayer, static_cast<std::uint8_t>(LayerKind::LuminanceMask)));
  enc_.flags |= HAS_LUMINANCE_MASK;
  ++enc_.n_clips;
  ++enc_.n_open_clips;
}

// With no layer open this does nothing, so surplus pops add no end tag.
void Scene::pop_layer() {
  if (enc_.n_open_clips == 0) {
    return;
  }
  // Ending a layer has no shape, but its draw tag still needs a path end to match.
  end_path(0);
  enc_.draw_tags.push_back(draw_tag(DrawKind::EndLayer));
  --enc_.n_open_clips;
}

void Scene::draw_blurred_rounded_rect(const Affine& transform, const Rect& rect, Color color, double radius,
    double std_dev) {
  set_transform(to_transform(transform));
  // The rectangle travels in the draw words rather than as a path, so the path is empty and no
  // style is set.
  end_path(0);
  // Puts the corners in order, so a rectangle given from right to left is stored like its mirror
  // image.
  const Rect r = rect.abs();
  for (double v : { r.x0, r.y0, r.x1, r.y1, std::max(radius, 0.0), std::max(std_dev, 0.0) }) {
    enc_.draw_data.push_back(fbits(v));
  }
  for (float v : { color.r, color.g, color.b, color.a }) {
    enc_.draw_data.push_back(fbits(v));
  }
  enc_.draw_tags.push_back(draw_tag(DrawKind::BlurRect));
  enc_.flags |= HAS_BLURRED_RECT;
}

void Scene::draw_image(const ImageBrush& image, const Affine& transform) {
  // Only a missing image is skipped here, as its size is needed below; one of zero width or height
  // goes on to fill and becomes a transparent solid.
  if (!image.image) {
    return;
  }
  const Rect r { 0, 0, double(image.image->width), double(image.image->height) };
  fill(FillRule::NonZero, transform, image, std::nullopt, r);
}

void Scene::draw_glyphs(const GlyphRun& run) {
  if (run.glyphs.empty() || run.font.bytes.empty()) {
    return;
  }
  // The run's transform and style go into its record, not the streams, so the cached ones remain
  // true for the next draw.
  end_path(0);
  auto& res = enc_.resources;
  GlyphRunRecord rec;
  rec.font_id = run.font.id;
  rec.font_index = run.font.index;
  rec.transform = to_transform(run.transform);
  if (run.glyph_transform) {
    rec.glyph_transform = to_transform(*run.glyph_transform);
  }
  rec.font_size = run.font_size;
  rec.hint = run.hint;
  rec.style = run.style == GlyphStyle::Stroke ? stroke_style(run.stroke) : fill_style(FillRule::NonZero);
  // Only filled glyphs are emboldened, and only by a finite, positive width.
  rec.embolden = run.style == GlyphStyle::Fill && std::isfinite(run.embolden) && run.embolden > 0 ? run.embolden : 0;
  rec.glyphs_begin = static_cast<std::uint32_t>(res.glyphs.size());
  res.glyphs.insert(res.glyphs.end(), run.glyphs.begin(), run.glyphs.end());
  rec.glyphs_end = static_cast<std::uint32_t>(res.glyphs.size());
  rec.coords_begin = static_cast<std::uint32_t>(res.normalized_coords.size());
  res.normalized_coords.insert(res.normalized_coords.end(), run.normalized_coords.begin(), run.normalized_coords.end());
  rec.coords_end = static_cast<std::uint32_t>(res.normalized_coords.size());
  // The index is read before the record is pushed, so it is the record's own place in the table.
  // This patch also precedes any patch the brush adds.
  res.patches.push_back(Patch { .kind = PatchKind::GlyphRun, .glyph_run = static_cast<std::uint32_t>(res.glyph_runs.size()) });
  res.glyph_runs.push_back(rec);
  res.fonts.push_back(run.font);
  std::uint8_t kind = 0;
  encode_brush(run.brush, run.brush_alpha, std::nullopt, kind);
  enc_.draw_tags.push_back(draw_tag(DrawKind::GlyphRun, kind));
  enc_.flags |= HAS_GLYPHS;
}

void Scene::append(const Scene& other, const std::optional<Affine>& transform) {
  const Encoding& o = other.enc_;
  if (o.draw_tags.empty()) {
    return;
  }
  const Affine xf = transform.value_or(Affine::identity());
  // Without a real move the transforms are copied as they are, sparing them a conversion to affine
  // and back.
  const bool moved = transform.has_value() && *transform != Affine::identity();
  // The other scene's commands start from the identity transform and the default style.
  set_transform(to_transform(xf));
  set_style(Style {});

  auto& res = enc_.resources;
  // The bases are the sizes before anything is copied; taken later, they would count the other
  // scene's entries too. With ten stops here, its range 0 to 2 becomes 10 to 12.
  const auto dd_base = static_cast<std::uint32_t>(enc_.draw_data.size());
  const auto stops_base = static_cast<std::uint32_t>(res.color_stops.size());
  const auto glyphs_base = static_cast<std::uint32_t>(res.glyphs.size());
  const auto coords_base = static_cast<std::uint32_t>(res.normalized_coords.size());
  const auto runs_base = static_cast<std::uint32_t>(res.glyph_runs.size());

  enc_.path_tags.insert(enc_.path_tags.end(), o.path_tags.begin(), o.path_tags.end());
  enc_.path_data.insert(enc_.path_data.end(), o.path_data.begin(), o.path_data.end());
  enc_.draw_tags.insert(enc_.draw_tags.end(), o.draw_tags.begin(), o.draw_tags.end());
  enc_.draw_data.insert(enc_.draw_data.end(), o.draw_data.begin(), o.draw_data.end());
  for (const Transform& t : o.transforms) {
    // The outer transform goes on the left, so the other scene's own transform applies first.
    enc_.transforms.push_back(moved ? to_transform(xf * to_affine(t)) : t);
  }
  enc_.styles.insert(enc_.styles.end(), o.styles.begin(), o.styles.end());
  for (Patch p : o.resources.patches) {
    p.draw_data_offset += dd_base;
    p.stops_begin += stops_base;
    p.stops_end += stops_base;
    // Only a glyph run patch names a record, so the index is left alone for other kinds.
    if (p.kind == PatchKind::GlyphRun) {
      p.glyph_run += runs_base;
    }
    res.patches.push_back(p);
  }
  res.color_stops.insert(res.color_stops.end(), o.resources.color_stops.begin(), o.resources.color_stops.end());
  res.glyphs.insert(res.glyphs.end(), o.resources.glyphs.begin(), o.resources.glyphs.end());
  res.normalized_coords.insert(res.normalized_coords.end(), o.resources.normalized_coords.begin(),
      o.resources.normalized_coords.end());
  for (GlyphRunRecord r : o.resources.glyph_runs) {
    // Records carry their own transform, out of reach of the transform stream, and must be moved
    // separately.
    if (moved) {
      r.transform = to_transform(xf * to_affine(r.transform));
    }
    r.glyphs_begin += glyphs_base;
    r.glyphs_end += glyphs_base;
    r.coords_begin += coords_base;
    r.coords_end += coords_base;
    res.glyph_runs.push_back(r);
  }
  res.images.insert(res.images.end(), o.resources.images.begin(), o.resources.images.end());
  res.fonts.insert(res.fonts.end(), o.resources.fonts.begin(), o.resources.fonts.end());
  enc_.n_paths += o.n_paths;
  enc_.n_path_segments += o.n_path_segments;
  enc_.n_clips += o.n_clips;
  // Layers the other scene left open stay open here, and pop_layer on this scene can close them.
  enc_.n_open_clips += o.n_open_clips;
  enc_.flags |= o.flags;
  // Continue from where the other scene left off.
  current_transform_ = moved ? to_transform(xf * to_affine(other.current_transform_)) : other.current_transform_;
  current_style_ = other.current_style_;
}

}  // namespace vector
