// Draw summaries and the boxes where two scenes differ. The walk reads the streams exactly as
// the replay does (rasterizer_state.hpp), so a summary covers every word a draw consumes.
#include "vector/damage.hpp"

#include <xxhash.h>

#include <array>
#include <cmath>
#include <limits>

#include "raster/rasterizer_state.hpp"

namespace vector {

namespace {

using raster::Seg;

const Transform IDENTITY {};

// A 64-bit running fingerprint of words.
struct Fingerprint {
  std::uint64_t h { 0x6a09e667f3bcc909ull };
  void add(std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
  }
  void add_float(float f) { add(std::bit_cast<std::uint32_t>(f)); }
  void add_transform(const Transform& t) {
    for (float f : t.m) add_float(f);
  }
};

// The corners of `local` under `xf`, grown by `grow` pixels; none when not finite. The unions
// are spelled out, and the identity (every shape's box comes here already in device pixels)
// moves nothing: every draw of every frame comes through here.
std::optional<Rect> device_bounds(const Rect& local, const Affine& xf, double grow) {
  Rect box { std::min(local.x0, local.x1), std::min(local.y0, local.y1), std::max(local.x0, local.x1),
    std::max(local.y0, local.y1) };
  if (xf != Affine::identity()) {
    const Point a = xf.apply(Point { local.x0, local.y0 }), b = xf.apply(Point { local.x1, local.y0 });
    const Point c = xf.apply(Point { local.x0, local.y1 }), d = xf.apply(Point { local.x1, local.y1 });
    box = { std::min(std::min(a.x, b.x), std::min(c.x, d.x)), std::min(std::min(a.y, b.y), std::min(c.y, d.y)),
      std::max(std::max(a.x, b.x), std::max(c.x, d.x)), std::max(std::max(a.y, b.y), std::max(c.y, d.y)) };
  }
  box = { box.x0 - grow, box.y0 - grow, box.x1 + grow, box.y1 + grow };
  if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1)) {
    return std::nullopt;
  }
  return box;
}

// Whole pixels around `box`, one more on every side for antialiasing; none past the int range.
std::optional<PixelBox> pixels_of(const Rect& box) {
  constexpr double LIMIT = 1 << 30;
  if (!(std::abs(box.x0) < LIMIT && std::abs(box.y0) < LIMIT && std::abs(box.x1) < LIMIT &&
          std::abs(box.y1) < LIMIT)) {
    return std::nullopt;
  }
  return PixelBox { std::int32_t(std::floor(box.x0)) - 1, std::int32_t(std::floor(box.y0)) - 1,
    std::int32_t(std::ceil(box.x1)) + 1, std::int32_t(std::ceil(box.y1)) + 1 };
}

void add_patch(Fingerprint& f, const Encoding& e, const Patch& p) {
  const Resources& res = e.resources;
  f.add(std::uint64_t(p.kind));
  switch (p.kind) {
  case PatchKind::Ramp:
    f.add(std::uint64_t(p.extend));
    for (std::uint32_t i = p.stops_begin; i < p.stops_end && i < res.color_stops.size(); ++i) {
      const ColorStop& s = res.color_stops[i];
      f.add_float(s.offset);
      f.add_float(s.color.r);
      f.add_float(s.color.g);
      f.add_float(s.color.b);
      f.add_float(s.color.a);
    }
    break;
  case PatchKind::Image:
    f.add(p.image_id);
    f.add(std::uint64_t(p.format) << 8 | std::uint64_t(p.alpha_type));
    f.add(std::uint64_t(p.width) << 32 | p.height);
    break;
  case PatchKind::GlyphRun: {
    if (p.glyph_run >= res.glyph_runs.size() || p.glyph_run >= res.fonts.size()) break;
    const GlyphRunRecord& run = res.glyph_runs[p.glyph_run];
    f.add(res.fonts[p.glyph_run].id);
    f.add(res.fonts[p.glyph_run].index);
    f.add(run.font_id);
    f.add(run.font_index);
    f.add_transform(run.transform);
    f.add(run.glyph_transform.has_value());
    if (run.glyph_transform) f.add_transform(*run.glyph_transform);
    f.add_float(run.font_size);
    f.add(run.hint);
    f.add(run.style.flags_and_miter);
    f.add(run.style.line_width);
    f.add_float(run.embolden);
    for (std::uint32_t i = run.glyphs_begin; i < run.glyphs_end && i < res.glyphs.size(); ++i) {
      f.add(res.glyphs[i].id);
      f.add_float(res.glyphs[i].x);
      f.add_float(res.glyphs[i].y);
    }
    for (std::uint32_t i = run.coords_begin; i < run.coords_end && i < res.normalized_coords.size(); ++i) {
      f.add(std::uint16_t(res.normalized_coords[i]));
    }
    break;
  }
  }
}

}  // namespace

namespace raster {

// Where a glyph run can put ink: around its pen positions by three ems of its own size (no
// glyph of a text face reaches further), grown by its stroke and emboldening.
std::optional<Rect> glyph_run_bounds(const Encoding& e, const GlyphRunRecord& run) {
  const Resources& res = e.resources;
  if (run.glyphs_begin >= run.glyphs_end || run.glyphs_end > res.glyphs.size()) return Rect { 0, 0, 0, 0 };
  Rect pens { 1e300, 1e300, -1e300, -1e300 };
  for (std::uint32_t i = run.glyphs_begin; i < run.glyphs_end; ++i) {
    pens = pens.union_with({ res.glyphs[i].x, res.glyphs[i].y, res.glyphs[i].x, res.glyphs[i].y });
  }
  const Affine glyph_xf = run.glyph_transform ? to_affine(*run.glyph_transform) : Affine::identity();
  const double size = std::abs(double(run.font_size));
  const double reach = 3 * size * std::max(1.0, raster::stretch(glyph_xf)) + std::abs(glyph_xf.m[4]) +
                       std::abs(glyph_xf.m[5]) + size * std::abs(double(run.embolden)) + style_line_width(run.style);
  return device_bounds({ pens.x0 - reach, pens.y0 - reach, pens.x1 + reach, pens.y1 + reach }, to_affine(run.transform), 2);
}

}  // namespace raster

bool summarise_draws(const Encoding& e, std::vector<DrawSummary>& out) {
  out.clear();
  raster::Replay r { e };
  std::vector<Seg> segs;
  struct Open {
    std::uint64_t context;
    PixelBox reach;
  };
  std::vector<Open> open;
  std::uint64_t context = 0;  // the fingerprint of the innermost open layer
  for (std::size_t i = 0; i < e.draw_tags.size(); ++i) {
    const std::uint32_t tag = e.draw_tags[i];
    const std::size_t tags_begin = r.pt, points_begin = r.pd;
    if (!r.read_path(segs)) return false;
    const Affine xf = r.transform();
    const Style st = r.style();
    // The words a draw reads, each run of them hashed at once: the segments' tags (from the
    // first, past any transform or style ahead of them, whose values are hashed below) and
    // their points, which lie one after the other in the streams; then its draw data.
    std::size_t first_tag = tags_begin;
    while (first_tag < r.pt && (static_cast<PathTag>(e.path_tags[first_tag]) == PathTag::Transform ||
                                   static_cast<PathTag>(e.path_tags[first_tag]) == PathTag::Style)) {
      ++first_tag;
    }
    const Transform& t = r.xf < 0 ? IDENTITY : e.transforms[std::size_t(r.xf)];
    const std::array<std::uint32_t, 12> head { tag, std::uint32_t(segs.size()), std::uint32_t(context),
      std::uint32_t(context >> 32), std::bit_cast<std::uint32_t>(t.m[0]), std::bit_cast<std::uint32_t>(t.m[1]),
      std::bit_cast<std::uint32_t>(t.m[2]), std::bit_cast<std::uint32_t>(t.m[3]), std::bit_cast<std::uint32_t>(t.m[4]),
      std::bit_cast<std::uint32_t>(t.m[5]), st.flags_and_miter, st.line_width };
    std::uint64_t h = XXH3_64bits(head.data(), sizeof head);
    h = XXH3_64bits_withSeed(e.path_tags.data() + first_tag, r.pt - first_tag, h);
    h = XXH3_64bits_withSeed(e.path_data.data() + points_begin, (r.pd - points_begin) * sizeof(std::uint32_t), h);
    const std::size_t data_begin = r.dd;
    const std::size_t patch_begin = r.patch;
    const auto sub = static_cast<BrushKind>(std::min<std::uint8_t>(draw_sub(tag), std::uint8_t(BrushKind::Image)));
    // Where the draw can change pixels: none until a case says otherwise.
    std::optional<Rect> bounds = Rect { 0, 0, 0, 0 };
    bool draws = false;
    bool begins = false;
    bool same_in_bands = true;
    std::optional<PixelBox> ends {};
    switch (draw_kind(tag)) {
    case DrawKind::Fill:
    case DrawKind::Stroke: {
      const bool stroke = draw_kind(tag) == DrawKind::Stroke;
      if (stroke) {
        if (!r.has(2)) return false;
        const std::uint32_t n = r.u();
        (void)r.f();
        if (!r.has(n)) return false;
        for (std::uint32_t k = 0; k < n; ++k) (void)r.f();
      }
      if (!raster::decode_brush(r, sub)) return false;
      same_in_bands = raster::same_in_bands(draw_kind(tag), sub, segs, xf, st, nullptr);
      draws = !segs.empty() && raster::invertible(xf);
      if (draws) {
        const Rect box = raster::segs_bounds(segs, xf);
        const double grow =
            stroke ? style_line_width(st) / 2 * std::max(style_miter_limit(st), 1.5) * raster::stretch(xf) + 2 : 0;
        bounds = device_bounds(box, Affine::identity(), grow);
      }
      break;
    }
    case DrawKind::BeginLayer:
      if (!r.has(3)) return false;
      (void)r.u();
      (void)r.u();
      (void)r.f();
      begins = true;
      draws = !segs.empty() && raster::invertible(xf);
      if (draws) bounds = device_bounds(raster::segs_bounds(segs, xf), Affine::identity(), 0);
      break;
    case DrawKind::EndLayer:
      if (!open.empty()) {
        ends = open.back().reach;
        context = open.back().context;
        open.pop_back();
      }
      break;
    case DrawKind::BlurRect: {
      if (!r.has(10)) return false;
      const Rect rect { r.f(), r.f(), r.f(), r.f() };
      (void)r.f();
      const double sigma = r.f();
      for (int k = 0; k < 4; ++k) (void)r.f();
      draws = raster::invertible(xf);
      if (draws) {
        const double reach = std::isfinite(sigma) ? 3 * std::abs(sigma) : 0;
        bounds = device_bounds({ rect.x0 - reach, rect.y0 - reach, rect.x1 + reach, rect.y1 + reach }, xf, 2);
      }
      break;
    }
    case DrawKind::GlyphRun: {
      const Patch* patch = r.next_patch(PatchKind::GlyphRun);
      if (!patch || patch->glyph_run >= e.resources.glyph_runs.size()) return false;
      if (!raster::decode_brush(r, sub)) return false;
      const GlyphRunRecord& run = e.resources.glyph_runs[patch->glyph_run];
      same_in_bands = raster::same_in_bands(DrawKind::GlyphRun, sub, segs, xf, st, &run);
      draws = true;
      bounds = raster::glyph_run_bounds(e, run);
      break;
    }
    default: return false;
    }
    h = XXH3_64bits_withSeed(e.draw_data.data() + data_begin, (r.dd - data_begin) * sizeof(std::uint32_t), h);
    if (patch_begin < r.patch) {
      Fingerprint f { h };
      for (std::size_t k = patch_begin; k < r.patch; ++k) add_patch(f, e, e.resources.patches[k]);
      h = f.h;
    }
    if (!bounds) return false;
    DrawSummary d { h, {}, same_in_bands };
    if (ends) {
      d.reach = *ends;
    } else if (draws) {
      const std::optional<PixelBox> px = pixels_of(*bounds);
      if (!px) return false;
      d.reach = *px;
    }
    if (begins) {
      open.push_back({ context, d.reach });
      context = h;
    }
    out.push_back(d);
  }
  return true;
}

namespace {

// Adds `b` to disjoint `boxes`, merging whatever it overlaps, then merges the pair that grows
// least while there are more than `max` boxes.
void add_box(std::vector<PixelBox>& boxes, PixelBox b, std::size_t max) {
  for (std::size_t i = 0; i < boxes.size();) {
    if (boxes[i].overlaps(b)) {
      b = boxes[i].union_with(b);
      boxes.erase(boxes.begin() + std::ptrdiff_t(i));
      i = 0;  // the grown box may now reach one already passed
    } else {
      ++i;
    }
  }
  boxes.push_back(b);
  if (boxes.size() <= max) return;
  std::size_t best_i = 0, best_j = 1;
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    for (std::size_t j = i + 1; j < boxes.size(); ++j) {
      const std::int64_t growth = boxes[i].union_with(boxes[j]).area() - boxes[i].area() - boxes[j].area();
      if (growth < best) {
        best = growth;
        best_i = i;
        best_j = j;
      }
    }
  }
  const PixelBox merged = boxes[best_i].union_with(boxes[best_j]);
  boxes.erase(boxes.begin() + std::ptrdiff_t(best_j));
  boxes.erase(boxes.begin() + std::ptrdiff_t(best_i));
  add_box(boxes, merged, max);
}

}  // namespace

std::vector<PixelBox> changed_boxes(std::span<const DrawSummary> before, std::span<const DrawSummary> after,
    PixelBox frame, std::size_t max_boxes) {
  max_boxes = std::max<std::size_t>(max_boxes, 1);
  std::vector<PixelBox> boxes;
  const auto add = [&](const PixelBox& b) {
    const PixelBox in = b.intersect(frame);
    if (!in.empty()) add_box(boxes, in, max_boxes);
  };
  if (before.size() == after.size()) {
    for (std::size_t i = 0; i < before.size(); ++i) {
      if (before[i].fingerprint != after[i].fingerprint) {
        add(before[i].reach);
        add(after[i].reach);
      }
    }
    return boxes;
  }
  // Draws came or went: what lies between the common start and the common end changed.
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head].fingerprint == after[head].fingerprint) ++head;
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail].fingerprint == after[after.size() - 1 - tail].fingerprint) {
    ++tail;
  }
  for (std::size_t i = head; i < before.size() - tail; ++i) add(before[i].reach);
  for (std::size_t i = head; i < after.size() - tail; ++i) add(after[i].reach);
  return boxes;
}

}  // namespace vector
