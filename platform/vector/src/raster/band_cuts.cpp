// The cost of a frame's bands and where it is cut into them.
#include "raster/band_cuts.hpp"

#include "raster/rasterizer_state.hpp"
#include "vector/damage.hpp"

namespace vector::raster {

namespace {

// Notes in `cost` a draw of kind `k` that can change pixels inside (x0, y0)–(x1, y1), frame pixels. Every
// draw counts, also when a region is drawn and the draw reaches none of its boxes: cutting by the
// boxes' draws alone splits a small box between bands, each of which then readies all of its
// draws and draws the layers and shadows under it over all of the band's rows. A fill or stroke
// of a solid colour is, most often, worked out once for all the bands it reaches (the frame's
// shared draws): its fixed cost is spread over its rows, as the bands' shares of it.
void note_draw(BandCosts& cost, DrawKind k, std::uint8_t sub, double x0, double y0, double x1, double y1) {
  if (!(y1 >= y0) || !(x1 >= x0) || !std::isfinite(y0) || !std::isfinite(y1) || !std::isfinite(x0) ||
      !std::isfinite(x1)) {
    return;
  }
  const int rows = int(cost.begins.size()) - 1;
  const int a = std::clamp(int(std::floor(y0)), 0, rows), b = std::clamp(int(std::ceil(y1)) + 1, 0, rows);
  if (b <= a) return;
  const double width = std::clamp(x1 - x0, 0.0, 1e5);
  const double fixed = k == DrawKind::Stroke ? BandCosts::STROKE_COST : BandCosts::DRAW_COST;
  if ((k == DrawKind::Fill || k == DrawKind::Stroke) && static_cast<BrushKind>(sub) == BrushKind::Solid) {
    cost.add_draw(a, b, width + fixed / (b - a), BandCosts::SHARED_COST);
    return;
  }
  cost.add_draw(a, b, width, fixed);
}

}  // namespace

bool bands_draw_alike(const Encoding& e, std::vector<Seg>& segs, BandCosts& cost) {
  Replay r { e };
  std::size_t next_run = 0;  // glyph runs take their GlyphRun patches in order
  const auto run_patch = [&]() -> const Patch* {
    while (next_run < e.resources.patches.size() && e.resources.patches[next_run].kind != PatchKind::GlyphRun) ++next_run;
    return next_run < e.resources.patches.size() ? &e.resources.patches[next_run++] : nullptr;
  };
  for (const std::uint32_t tag : e.draw_tags) {
    if (!r.read_path(segs)) return false;
    const DrawKind k = draw_kind(tag);
    if (k != DrawKind::Fill && k != DrawKind::Stroke && k != DrawKind::GlyphRun) continue;
    const GlyphRunRecord* run = nullptr;
    if (k == DrawKind::GlyphRun) {
      const Patch* p = run_patch();
      if (!p || p->glyph_run >= e.resources.glyph_runs.size()) return false;
      run = &e.resources.glyph_runs[p->glyph_run];
    }
    if (!same_in_bands(k, static_cast<BrushKind>(draw_sub(tag)), segs, r.transform(), r.style(), run)) {
      return false;
    }
    if (k != DrawKind::GlyphRun && !segs.empty()) {
      const Rect box = segs_bounds(segs, r.transform());
      note_draw(cost, k, draw_sub(tag), box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1);
    } else if (run != nullptr && run->glyphs_begin < run->glyphs_end && run->glyphs_end <= e.resources.glyphs.size()) {
      // Where the run starts and how far its glyphs reach, roughly: a line of text.
      const Affine xf = to_affine(run->transform);
      const Glyph& g = e.resources.glyphs[run->glyphs_begin];
      const Point at = xf.apply(Point { g.x, g.y });
      const double size = run->font_size * stretch(xf);
      note_draw(cost, k, draw_sub(tag), at.x, at.y - size, at.x + size * 0.6 * (run->glyphs_end - run->glyphs_begin), at.y + size / 2);
    }
  }
  return true;
}

bool bands_draw_alike(const Encoding& e, std::span<const DrawSummary> summaries, BandCosts& cost) {
  for (std::size_t i = 0; i < summaries.size(); ++i) {
    const DrawSummary& d = summaries[i];
    if (!d.same_in_bands) return false;
    const DrawKind k = draw_kind(e.draw_tags[i]);
    if (k == DrawKind::BeginLayer || k == DrawKind::EndLayer || d.reach.empty()) continue;
    note_draw(cost, k, draw_sub(e.draw_tags[i]), d.reach.x0, d.reach.y0, d.reach.x1, d.reach.y1);
  }
  return true;
}

void band_cuts(BandCosts& cost, const std::vector<PixelBox>& written, unsigned n, std::array<int, MAX_BANDS + 1>& cuts) {
  const int rows = int(cost.begins.size()) - 1;
  for (const PixelBox& b : written) cost.add_pixels(b.y0, b.y1, b.x1 - b.x0);  // the base colour and the copy out
  cost.sum_up();
  // The least cost T that n bands can each keep within, to within a hundredth of the whole:
  // each band takes rows while it stays within T, leaving a row for each band after it.
  const auto fit = [&](double limit, std::array<int, MAX_BANDS + 1>& at) {
    at[0] = 0;
    int y = 0;
    for (unsigned k = 0; k + 1 < n; ++k) {
      const int last = rows - int(n - k - 1);
      int end = y + 1;
      while (end < last && cost.band(y, end + 1) <= limit) ++end;
      at[k + 1] = y = end;
    }
    at[n] = rows;
    return cost.band(y, rows) <= limit;
  };
  double lo = 0, hi = cost.band(0, rows);
  for (int step = 0; step < 12 && hi - lo > hi * 0.01; ++step) {
    const double mid = (lo + hi) / 2;
    std::array<int, MAX_BANDS + 1> at {};
    (fit(mid, at) ? hi : lo) = mid;
  }
  fit(hi, cuts);  // the whole frame's cost always fits: no band costs more than all rows
}

}  // namespace vector::raster
