#include "quorvel_compositor/render/cache.hpp"

#include "quorvel_compositor/render/rango.hpp"

#include "render/fold_hash.hpp"

#include <algorithm>

namespace quorvel_compositor::render::cache {

namespace {

using hashing::WordHash;

void color(WordHash& h, const vector::Color& c) {
  h.f32(c.r);
  h.f32(c.g);
  h.f32(c.b);
  h.f32(c.a);
}

void optional_color(WordHash& h, const std::optional<vector::Color>& c) {
  if (h.present(c.has_value())) color(h, *c);
}

void affine(WordHash& h, const vector::Affine& a) {
  for (double v : a.m) h.f64(v);
}

void point(WordHash& h, const vector::Point& p) {
  h.f64(p.x);
  h.f64(p.y);
}

void gradient(WordHash& h, const vector::Gradient& g) {
  h.u32(static_cast<std::uint32_t>(g.kind.index()));
  if (const auto* l = std::get_if<vector::LinearGradient>(&g.kind)) {
    point(h, l->start);
    point(h, l->end);
  } else if (const auto* r = std::get_if<vector::RadialGradient>(&g.kind)) {
    point(h, r->start_center);
    h.f64(r->start_radius);
    point(h, r->end_center);
    h.f64(r->end_radius);
  } else {
    const auto& s = std::get<vector::SweepGradient>(g.kind);
    point(h, s.center);
    h.f64(s.start_angle);
    h.f64(s.end_angle);
  }
  h.u32(static_cast<std::uint32_t>(g.extend));
  h.u64(g.stops.size());
  for (const vector::ColorStop& s : g.stops) {
    h.f32(s.offset);
    color(h, s.color);
  }
}

void image(WordHash& h, const vector::ImageBrush& b) {
  h.u64(reinterpret_cast<std::uintptr_t>(b.image.get()));
  h.u64(b.image ? reinterpret_cast<std::uintptr_t>(b.image->pixels.get()) : 0);
  h.u64(b.image ? b.image->id : 0);
  h.u32(b.image ? b.image->width : 0);
  h.u32(b.image ? b.image->height : 0);
  h.u32(b.image ? static_cast<std::uint32_t>(b.image->format) : 0);
  h.u32(b.image ? static_cast<std::uint32_t>(b.image->alpha_type) : 0);
  h.u32(static_cast<std::uint32_t>(b.extend));
  h.u32(static_cast<std::uint32_t>(b.quality));
  h.f32(b.alpha);
}

void insets(WordHash& h, const std::optional<Insets>& i) {
  if (!h.present(i.has_value())) return;
  h.f32(i->top);
  h.f32(i->right);
  h.f32(i->bottom);
  h.f32(i->left);
}

void optional_f32(WordHash& h, const std::optional<float>& v) {
  if (h.present(v.has_value())) h.f32(*v);
}

void clip_length(WordHash& h, const ClipLength& l) {
  h.f32(l.px);
  h.f32(l.pct);
}

void clip_radius(WordHash& h, const ClipRadius& r) {
  h.u32(static_cast<std::uint32_t>(r.index()));
  if (const auto* l = std::get_if<ClipRadiusLength>(&r)) {
    h.f32(l->px);
    h.f32(l->pct_w);
    h.f32(l->pct_h);
    h.f32(l->pct_diagonal);
  } else {
    h.u32(static_cast<std::uint32_t>(std::get<ClipRadiusKeyword>(r)));
  }
}

void text_spec(WordHash& h, const TextSpec& t) {
  h.text(t.text);
  h.f32(t.size);
  color(h, t.color);
  h.f32(t.weight);
  h.f32(t.line_height);
  h.flag(t.italic);
  h.u32(t.align);
  // Everything else the painter lays the text out with.
  if (h.present(t.family.has_value())) h.text(*t.family);
  if (h.present(t.spans.has_value())) {
    h.u64(t.spans->size());
    for (const quorvel_text::TextSpan& s : *t.spans) {
      h.u64(s.start);
      h.u64(s.end);
      if (h.present(s.family.has_value())) h.text(*s.family);
      optional_f32(h, s.size);
      optional_f32(h, s.weight);
      if (h.present(s.brush.has_value())) {
        h.f32(s.brush->r);
        h.f32(s.brush->g);
        h.f32(s.brush->b);
        h.f32(s.brush->a);
      }
      for (const auto& flag : { s.italic, s.underline, s.strikethrough }) {
        if (h.present(flag.has_value())) h.flag(*flag);
      }
    }
  }
  if (h.present(t.runs.has_value())) {
    h.u64(t.runs->size());
    for (const quorvel_text::ColourRun& r : *t.runs) {
      h.u64(r.start);
      h.u64(r.end);
      h.f32(r.colour.r);
      h.f32(r.colour.g);
      h.f32(r.colour.b);
      h.f32(r.colour.a);
    }
  }
  if (h.present(t.max_lines.has_value())) h.u64(*t.max_lines);
  h.flag(t.ellipsis);
  h.flag(t.underline);
  h.flag(t.strikethrough);
  h.f32(t.letter_spacing);
  h.f32(t.word_spacing);
  h.flag(t.no_wrap);
  h.flag(t.break_anywhere);
  h.f32(t.width);
  h.text(t.font_features);
  h.text(t.font_variations);
}

void node_hash(WordHash& h, const NodeCore& n, const ComputedLayout& layout, float ox, float oy) {
  const RareProps& r = n.rare_props();
  // 1. Where it is, relative to the boundary.
  if (const std::optional<Rect> rect = layout.get(n.layout)) {
    h.f32(rect->x - ox);
    h.f32(rect->y - oy);
    h.f32(rect->w);
    h.f32(rect->h);
  } else {
    h.u32(0xFFFFFFFFu);
  }
  // 2–10 of the listed properties.
  optional_color(h, n.background);
  h.f64(n.radius);
  if (h.present(r.radius_corners.has_value())) {
    h.f64(r.radius_corners->top_left);
    h.f64(r.radius_corners->top_right);
    h.f64(r.radius_corners->bottom_right);
    h.f64(r.radius_corners->bottom_left);
  }
  if (h.present(r.border.has_value())) {
    h.f64(r.border->width);
    color(h, r.border->color);
  }
  if (h.present(r.shadow.has_value())) {
    color(h, r.shadow->color);
    h.f64(r.shadow->blur);
    h.f64(r.shadow->spread);
    h.f64(r.shadow->offset_x);
    h.f64(r.shadow->offset_y);
  }
  optional_f32(h, n.alpha);
  h.flag(n.clip);
  if (h.present(r.transform.has_value())) affine(h, *r.transform);
  if (h.present(r.translate_fraction.has_value())) {
    h.f64(r.translate_fraction->x);
    h.f64(r.translate_fraction->y);
  }
  if (h.present(r.gradient.has_value())) gradient(h, *r.gradient);
  h.flag(r.gradient_in_surface);
  if (h.present(r.image.has_value())) image(h, *r.image);
  if (h.present(r.image_fit.has_value())) h.u32(static_cast<std::uint32_t>(*r.image_fit));
  if (h.present(n.text.has_value())) text_spec(h, *n.text);
  // Everything else the painter reads.
  optional_color(h, n.hover_background);
  optional_color(h, r.drop_hover_fill);
  h.flag(n.over);
  if (h.present(r.transform_origin.has_value())) {
    h.f64(r.transform_origin->offset_x);
    h.f64(r.transform_origin->offset_y);
    h.f64(r.transform_origin->fraction_x);
    h.f64(r.transform_origin->fraction_y);
  }
  if (h.present(r.blend.has_value())) {
    h.u32(r.blend->compose);
    h.u32(r.blend->mix);
  }
  h.u64(r.filters.size());
  for (const FilterOp& f : r.filters) {
    h.u32(static_cast<std::uint32_t>(f.index()));
    if (const auto* d = std::get_if<DropShadow>(&f)) {
      color(h, d->color);
      h.f64(d->blur);
      h.f64(d->offset_x);
      h.f64(d->offset_y);
      h.f64(d->spread);
    } else if (const auto* b = std::get_if<Blur>(&f)) {
      h.f32(b->sigma);
    } else {
      for (float v : std::get<ColorMatrix>(f).m) h.f32(v);
    }
  }
  if (h.present(r.sticky.has_value())) {
    for (const auto& side : { r.sticky->top, r.sticky->right, r.sticky->bottom, r.sticky->left }) optional_f32(h, side);
  }
  insets(h, r.clip_box);
  insets(h, r.clip_inset);
  if (h.present(r.clip_ellipse.has_value())) {
    clip_length(h, r.clip_ellipse->center_x);
    clip_length(h, r.clip_ellipse->center_y);
    clip_radius(h, r.clip_ellipse->radius_x);
    clip_radius(h, r.clip_ellipse->radius_y);
  }
  if (h.present(r.clip_polygon.has_value())) {
    h.u32(static_cast<std::uint32_t>(r.clip_polygon->rule));
    h.u64(r.clip_polygon->points.size());
    for (const ClipPoint& p : r.clip_polygon->points) {
      h.f32(p.x_px);
      h.f32(p.x_pct);
      h.f32(p.y_px);
      h.f32(p.y_pct);
    }
  }
  if (h.present(r.clip_path.has_value())) {
    h.u32(static_cast<std::uint32_t>(r.clip_path->rule));
    h.text(r.clip_path->data);
  }
  // The underlay by identity.
  h.u64(reinterpret_cast<std::uintptr_t>(n.scene.get()));
}

bool inside(std::optional<std::size_t> i, std::size_t start, std::size_t end) { return i && *i >= start && *i < end; }

// Whether what nodes [start, end) paint depends on where the range lies in the window, not
// only on positions relative to its first node: a gradient in surface coordinates stays where
// it is when its node moves, and a sticky node with no clipping ancestor inside the range is
// offset against a container outside it (the window's origin, as no effect ancestor is open
// above a cached boundary). A transform that rotates, skews or scales does not depend on it,
// but replaying it moved is not exact: its coefficients, composed with another translation,
// round differently from those painted there, and the pixels may differ by a level.
bool depends_on_position(NodeList nodes, std::size_t start, std::size_t end) {
  std::size_t clip_open_until = start;  // the end of the outermost open clip of the range
  for (std::size_t i = start; i < end; ++i) {
    const NodeCore& n = nodes[i];
    const RareProps& r = n.rare_props();
    if (r.gradient && r.gradient_in_surface) return true;
    if (r.transform && (r.transform->m[0] != 1 || r.transform->m[1] != 0 || r.transform->m[2] != 0 || r.transform->m[3] != 1)) {
      return true;
    }
    if (r.sticky && i >= clip_open_until) return true;
    if (n.clip && i >= clip_open_until) clip_open_until = n.subtree_end;
  }
  return false;
}

}  // namespace

bool is_effect_node(const NodeCore& n) {
  const RareProps& r = n.rare_props();
  return n.clip || n.alpha || r.blend || r.transform || r.translate_fraction || r.mask || r.sticky || n.over || r.clip_inset ||
         r.clip_ellipse || r.clip_polygon || r.clip_path || r.clip_box;
}

bool is_uncacheable(const NodeCore& n) {
  const RareProps& r = n.rare_props();
  return n.paint_with || r.gpu_painter || r.paint_over || r.mask || r.animate || r.hero || r.ripple;
}

std::uint64_t boundary_hash(NodeList nodes, std::size_t start, std::size_t end, const ComputedLayout& layout,
                            float origin_x, float origin_y) {
  WordHash h;
  end = std::min(end, nodes.size());
  h.u64(end > start ? end - start : 0);
  for (std::size_t i = start; i < end; ++i) node_hash(h, nodes[i], layout, origin_x, origin_y);
  // A recording that depends on its place is valid only there.
  if (depends_on_position(nodes, start, end)) {
    h.f32(origin_x);
    h.f32(origin_y);
  }
  return h.value();
}

void RepaintCache::gc() {
  scratch_.clear();
  for (const auto& e : entries_) {
    if (!used_.contains(e.key)) scratch_.push_back(e.key);
  }
  for (const std::uint64_t k : scratch_) entries_.erase(k);
}

void RepaintCache::clear() {
  entries_.clear();
  used_.clear();
}

void paint_cached(vector::Scene& scene, NodeList nodes, const ComputedLayout& layout, quorvel_text::Typesetter& typesetter,
                  std::optional<std::size_t> hovered, std::optional<std::size_t> drop_target, RepaintCache& cache) {
  // The base pass never draws over content, but the range painter paints an over root met at
  // the start of its range (the over pass relies on that): step past such roots first.
  const auto paint = [&](vector::Scene& into, std::size_t a, std::size_t b, vector::Affine t) {
    while (a < b && nodes[a].over) a = std::max(nodes[a].subtree_end, a + 1);
    if (a < b) rango::paint_range(into, nodes, layout, typesetter, hovered, drop_target, a, b, t);
  };
  // 1.
  cache.begin_frame();
  // 2. Boundaries with no effect ancestor, in pre-order.
  struct Candidate {
    std::size_t start, end;
    std::uint64_t key;
  };
  std::vector<Candidate> candidates;
  std::vector<std::size_t> effects;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    while (!effects.empty() && effects.back() <= i) effects.pop_back();
    const NodeCore& n = nodes[i];
    if (const auto& key = n.rare_props().repaint_boundary; key && effects.empty()) {
      candidates.push_back({ i, std::min(n.subtree_end, nodes.size()), *key });
    }
    if (is_effect_node(n)) effects.push_back(n.subtree_end);
  }
  // 3.
  std::size_t painted = 0;
  for (const Candidate& c : candidates) {
    if (c.start < painted) continue;  // inside an earlier boundary
    if (painted < c.start) paint(scene, painted, c.start, vector::Affine::identity());
    if (nodes[c.start].over) {
      painted = c.end;  // an over boundary is the over pass's to paint
      continue;
    }
    bool direct = inside(hovered, c.start, c.end) || inside(drop_target, c.start, c.end);
    for (std::size_t k = c.start; !direct && k < c.end; ++k) direct = is_uncacheable(nodes[k]);
    if (direct) {
      paint(scene, c.start, c.end, vector::Affine::identity());
    } else {
      const Rect origin = layout.get(nodes[c.start].layout).value_or(Rect {});
      const std::uint64_t hash = boundary_hash(nodes, c.start, c.end, layout, origin.x, origin.y);
      CachedBoundary* entry = cache.entries_.find(c.key);
      if (entry != nullptr && entry->hash == hash) {
        ++cache.hits_;
      } else {
        ++cache.misses_;
        // Recorded where it is, so that a replay in place is exactly the direct painting (a
        // recording moved by −origin and put back by +origin need not round back to it).
        CachedBoundary fresh { {}, hash, origin.x, origin.y };
        paint(fresh.scene, c.start, c.end, vector::Affine::identity());
        cache.entries_.insert_or_assign(c.key, std::move(fresh));
        entry = cache.entries_.find(c.key);
      }
      cache.used_.insert_or_assign(c.key, true);
      scene.append(entry->scene, vector::Affine::translate(double(origin.x) - entry->origin_x, double(origin.y) - entry->origin_y));
    }
    painted = c.end;
  }
  // 4–5.
  if (painted < nodes.size()) paint(scene, painted, nodes.size(), vector::Affine::identity());
  cache.gc();
}

}  // namespace quorvel_compositor::render::cache
