// The selection highlight judged by the glyphs the painter draws: every painted glyph of a
// selected character must lie in a highlight box, and no glyph of an unselected one.
//
// Each glyph is mapped to the characters it shows through its cluster, so ligatures (one glyph
// for several characters), bases with their marks and syllables (several glyphs for one
// cluster) are judged like any other glyph. Where a glyph lies is where its ink lies: the
// painted glyph alone is rasterised and the centre of its coverage taken, on the line of its
// baseline.
#pragma once

#include "quorvel_ui/eventloop/detail/redraw.hpp"

#include <quorvel_compositor/render/rango.hpp>
#include <quorvel_compositor/render/text_layout.hpp>
#include <vector/rasterizer.hpp>

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace glyph_boxes {

// One painted glyph, with the bytes of the cluster it shows.
struct PaintedGlyph {
  std::size_t start { 0 };
  std::size_t end { 0 };
  bool whitespace { false };
  // The centre of its ink in window pixels, at a pixel above its baseline; none when it paints
  // nothing.
  std::optional<vector::Point> at {};
};

// The glyphs of one text node as painted, or what keeps them from being mapped.
struct PaintedText {
  std::string text;
  std::vector<PaintedGlyph> glyphs;
  std::string error;
};

// The centre of the ink of glyph `g` of painted run `run`, drawn alone; none without ink.
inline std::optional<vector::Point> ink_centre(const vector::Encoding& painted, std::size_t run, std::size_t g) {
  const vector::Resources& res = painted.resources;
  const vector::GlyphRunRecord& rec = res.glyph_runs[run];
  const auto to_affine = [](const vector::Transform& t) {
    return vector::Affine { { t.m[0], t.m[1], t.m[2], t.m[3], t.m[4], t.m[5] } };
  };
  const vector::Affine placed = to_affine(rec.transform);
  const vector::Glyph& glyph = res.glyphs[g];
  const vector::Point origin = placed.apply(vector::Point { glyph.x, glyph.y });
  // The glyph's ink lies within this reach of its origin; drawn at twice the size around it.
  constexpr double ZOOM = 2;
  const double reach = 2.0 * rec.font_size + 4;
  const auto side = static_cast<std::uint32_t>(std::ceil(2 * reach * ZOOM));
  vector::GlyphRun one;
  one.font = res.fonts[run];
  one.font_size = rec.font_size;
  one.normalized_coords.assign(res.normalized_coords.begin() + rec.coords_begin,
                               res.normalized_coords.begin() + rec.coords_end);
  one.transform = vector::Affine::scale(ZOOM) * vector::Affine::translate(reach - origin.x, reach - origin.y) * placed;
  if (rec.glyph_transform) one.glyph_transform = to_affine(*rec.glyph_transform);
  one.embolden = rec.embolden;
  one.brush = vector::Brush { vector::Color { 0, 0, 0, 1 } };
  one.glyphs = { glyph };
  vector::Scene scene;
  scene.draw_glyphs(one);
  static vector::Rasterizer rasterizer;
  vector::Pixmap pixels;
  if (!rasterizer.render(scene, vector::RenderParams { { 0, 0, 0, 0 }, side, side }, pixels)) return std::nullopt;
  double sum = 0;
  double sx = 0;
  double sy = 0;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      const double a = pixels.pixel(x, y)[3];
      sum += a;
      sx += a * (x + 0.5);
      sy += a * (y + 0.5);
    }
  }
  if (sum == 0) return std::nullopt;
  return vector::Point { origin.x - reach + sx / sum / ZOOM, origin.y - reach + sy / sum / ZOOM };
}

// The glyphs of the text node at `index` as a frame paints it.
template <class Msg>
PaintedText painted_glyphs(quorvel_text::Typesetter& typesetter, const quorvel_compositor::Mounted<Msg>& mounted,
                           const quorvel_compositor::ComputedLayout& layout, std::size_t index) {
  namespace qc = quorvel_compositor;
  PaintedText out;
  const auto& node = mounted.nodes[index];
  const std::optional<qc::Rect> rect = layout.get(node.layout);
  if (!rect || !quorvel_ui::is_plain_text(node.text)) return out;
  out.text = node.text->text;
  // The node painted alone, as a frame paints it: its glyph runs in order. The layout they were
  // drawn from says which characters each glyph shows; where they are comes from the scene.
  vector::Scene scene;
  qc::render::rango::paint_range(scene, mounted, layout, typesetter, std::nullopt, std::nullopt, index, index + 1);
  const vector::Encoding& painted = scene.encoding();
  const vector::Resources& res = painted.resources;
  const auto placed = qc::render::text_layout::place_plain_text(typesetter, *node.text, *rect);
  if (!placed.layout) return out;
  std::size_t run_index = 0;
  for (const text::Line& line : placed.layout->lines) {
    for (const text::Run& run : line.runs) {
      if (run.glyphs.empty() || !run.font.data) continue;  // the painter draws nothing of it
      if (run_index >= res.glyph_runs.size()) {
        out.error = "fewer glyph runs painted than laid out";
        return out;
      }
      const std::size_t painted_run = run_index++;
      const vector::GlyphRunRecord& rec = res.glyph_runs[painted_run];
      bool same = rec.glyphs_end - rec.glyphs_begin == run.glyphs.size();
      for (std::size_t g = 0; same && g < run.glyphs.size(); ++g) same = res.glyphs[rec.glyphs_begin + g].id == run.glyphs[g].id;
      if (!same) {
        out.error = fmt::format("painted run {} has other glyphs than the laid-out run of bytes {}..{}", painted_run,
                                run.text_start, run.text_end);
        return out;
      }
      const auto& m = rec.transform.m;
      std::size_t mapped = 0;
      for (const text::Cluster& c : run.clusters) {
        if (c.glyph_begin != mapped || c.glyph_end < c.glyph_begin || c.glyph_end > run.glyphs.size()) {
          out.error = fmt::format("the glyphs of bytes {}..{} are {}..{}, after {} glyphs of a run of {}", c.start, c.end,
                                  c.glyph_begin, c.glyph_end, mapped, run.glyphs.size());
          return out;
        }
        mapped = c.glyph_end;
        for (std::size_t g = c.glyph_begin; g < c.glyph_end; ++g) {
          const std::size_t at = rec.glyphs_begin + g;
          PaintedGlyph p { .start = c.start, .end = c.end, .whitespace = c.whitespace || c.newline };
          if (std::optional<vector::Point> ink = ink_centre(painted, painted_run, at)) {
            // The line is the baseline's: a pixel above it, where the glyph's line box is.
            const vector::Glyph& pg = res.glyphs[at];
            const double baseline_y = m[1] * pg.x + m[3] * (pg.y - 1) + m[5];
            p.at = vector::Point { ink->x, baseline_y };
          }
          out.glyphs.push_back(p);
        }
      }
      if (mapped != run.glyphs.size()) {
        out.error = fmt::format("{} of the {} glyphs of bytes {}..{} belong to no cluster", run.glyphs.size() - mapped,
                                run.glyphs.size(), run.text_start, run.text_end);
        return out;
      }
    }
  }
  if (run_index != res.glyph_runs.size()) out.error = "more glyph runs painted than laid out";
  return out;
}

// "" when `boxes`, the highlight of `range`, cover exactly the painted glyphs of the selected
// clusters; otherwise the first that differs. A cluster cut by the range is neither, and a
// glyph of white space must paint nothing.
inline std::string check(const PaintedText& painted, const std::vector<vector::Rect>& boxes, text::ByteRange range) {
  if (!painted.error.empty()) return painted.error + " of '" + painted.text + "'";
  for (const PaintedGlyph& g : painted.glyphs) {
    if (g.whitespace) {
      if (g.at) {
        return fmt::format("the white space of bytes {}..{} paints ink at ({:.1f}, {:.1f}) in '{}'", g.start, g.end,
                           g.at->x, g.at->y, painted.text);
      }
      continue;
    }
    if (!g.at) continue;
    bool covered = false;
    for (const vector::Rect& b : boxes) covered = covered || (g.at->x >= b.x0 && g.at->x < b.x1 && g.at->y >= b.y0 && g.at->y < b.y1);
    const bool selected = g.start >= range.start && g.end <= range.end;
    const bool unselected = g.end <= range.start || g.start >= range.end;
    if ((selected && !covered) || (unselected && covered)) {
      return fmt::format("the glyph of bytes {}..{} painted at ({:.1f}, {:.1f}) is {}in the highlight of {}..{} of '{}' "
                         "({} boxes)",
                         g.start, g.end, g.at->x, g.at->y, covered ? "" : "not ", range.start, range.end, painted.text,
                         boxes.size());
    }
  }
  return "";
}

// "" when the highlight of `selection` over `mounted` covers exactly the glyphs it names;
// otherwise what differs.
template <class Msg>
std::string highlight_against_glyphs(quorvel_text::Typesetter& typesetter, const quorvel_ui::TextSelection& selection,
                                     const quorvel_compositor::Mounted<Msg>& mounted,
                                     const quorvel_compositor::ComputedLayout& layout) {
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < mounted.nodes.size() && !index; ++i) {
    if (mounted.nodes[i].rare_props().selectable == selection.key) index = i;
  }
  if (!index) return "";
  return check(painted_glyphs(typesetter, mounted, layout, *index),
               quorvel_ui::selection_boxes(typesetter, selection, mounted, layout), selection.range.byte_range());
}

}  // namespace glyph_boxes
