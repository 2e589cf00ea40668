// The selection highlight judged by the glyphs the painter draws: every painted glyph of a
// selected character must lie in a highlight box, and no glyph of an unselected one.
#pragma once

#include "quorvel_ui/eventloop/detail/redraw.hpp"

#include <quorvel_compositor/render/rango.hpp>
#include <quorvel_compositor/render/text_layout.hpp>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace glyph_boxes {

// "" when the highlight of `selection` over `mounted` covers exactly the glyphs it names;
// otherwise what differs.
template <class Msg>
std::string highlight_against_glyphs(quorvel_text::Typesetter& typesetter, const quorvel_ui::TextSelection& selection,
                                     const quorvel_compositor::Mounted<Msg>& mounted,
                                     const quorvel_compositor::ComputedLayout& layout) {
  namespace qc = quorvel_compositor;
  const std::vector<vector::Rect> boxes = quorvel_ui::selection_boxes(typesetter, selection, mounted, layout);
  std::optional<std::size_t> index;
  for (std::size_t i = 0; i < mounted.nodes.size() && !index; ++i) {
    if (mounted.nodes[i].rare_props().selectable == selection.key) index = i;
  }
  if (!index) return "";
  const auto& node = mounted.nodes[*index];
  const std::optional<qc::Rect> rect = layout.get(node.layout);
  if (!rect || !quorvel_ui::is_plain_text(node.text)) return "";
  // The node painted alone, as a frame paints it: its glyph runs in order. The layout they were
  // drawn from says which characters each glyph shows; where they are comes from the scene.
  vector::Scene scene;
  qc::render::rango::paint_range(scene, mounted, layout, typesetter, std::nullopt, std::nullopt, *index, *index + 1);
  const vector::Resources& res = scene.encoding().resources;
  const auto placed = qc::render::text_layout::place_plain_text(typesetter, *node.text, *rect);
  if (!placed.layout) return "";
  const text::ByteRange range = selection.range.byte_range();
  std::size_t run_index = 0;
  for (const text::Line& line : placed.layout->lines) {
    for (const text::Run& run : line.runs) {
      if (run_index >= res.glyph_runs.size()) return "fewer glyph runs painted than laid out";
      const vector::GlyphRunRecord& painted = res.glyph_runs[run_index++];
      if (run.glyphs.size() != run.clusters.size() || painted.glyphs_end - painted.glyphs_begin != run.glyphs.size()) {
        continue;  // glyphs that do not map one to one onto characters
      }
      const auto& m = painted.transform.m;
      for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
        const text::Cluster& c = run.clusters[g];
        if (c.whitespace || c.newline) continue;
        const vector::Glyph& pg = res.glyphs[painted.glyphs_begin + g];
        // Half the advance in, a pixel above the baseline: inside the glyph's line.
        const double gx = pg.x + run.glyphs[g].advance / 2;
        const double gy = pg.y - 1;
        const double x = m[0] * gx + m[2] * gy + m[4];
        const double y = m[1] * gx + m[3] * gy + m[5];
        bool covered = false;
        for (const vector::Rect& b : boxes) covered = covered || (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1);
        const bool selected = c.start >= range.start && c.end <= range.end;
        const bool unselected = c.end <= range.start || c.start >= range.end;
        if ((selected && !covered) || (unselected && covered)) {
          return fmt::format("the glyph of bytes {}..{} painted at ({:.1f}, {:.1f}) is {}in the highlight of {}..{} of '{}' "
                             "({} boxes)",
                             c.start, c.end, x, y, covered ? "" : "not ", range.start, range.end, node.text->text,
                             boxes.size());
        }
      }
    }
  }
  return "";
}

}  // namespace glyph_boxes
