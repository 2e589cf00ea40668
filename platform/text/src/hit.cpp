/*
 * Maps points to text positions and byte ranges to rectangles on a finished layout. `hit_test`
 * picks a line by y, walks its clusters by x and lets `edge` turn the chosen side into a byte
 * index; the two selection functions build on it.
 */
#include <cmath>

#include "text/hit.hpp"

namespace text {

namespace {

// Needs at least one line. A point above the text takes the first line, one below it the last.
const Line& line_at(const Layout& layout, float y) {
  for (const Line& line : layout.lines) {
    if (y < line.top + line.height) return line;
  }
  return layout.lines.back();
}

// Where the caret goes past the end of a line: before its line break, at the text's end on
// the last line, or at the wrap point leaning to this line.
Position line_end(const Layout& layout, const Line& line) {
  for (const Run& run : line.runs) {
    for (const Cluster& c : run.clusters) {
      if (c.newline) return Position { c.start, Affinity::Downstream };
    }
  }
  // Compares addresses, so `line` must be a reference into `layout.lines`, not a copy.
  const bool last = &line == &layout.lines.back();
  return Position { line.text_end, last ? Affinity::Downstream : Affinity::Upstream };
}

Position edge(const Layout& layout, const Line& line, const Cluster& c, bool left) {
  // In a right-to-left cluster the left side is the logical end: for bytes 4..6 it gives 6, where
  // a left-to-right cluster gives 4.
  const std::size_t index = (left != c.rtl) ? c.start : c.end;
  if (index == line.text_end && index != line.text_start) return line_end(layout, line);
  return Position { index, Affinity::Downstream };
}

}  // namespace

Position hit_test(const Layout& layout, float x, float y) {
  if (layout.lines.empty()) return {};
  const Line& line = line_at(layout, y);
  const Cluster* first = nullptr;
  const Cluster* last = nullptr;
  for (const Run& run : line.runs) {
    for (const Cluster& c : run.clusters) {
      if (c.newline) continue;
      if (!first) first = &c;
      last = &c;
      if (x < c.x) return edge(layout, line, c, true);
      // The midpoint decides the side: with x 10 and advance 8, 13 takes the left edge and 14 the
      // right.
      if (x < c.x + c.advance) return edge(layout, line, c, x < c.x + c.advance / 2);
    }
  }
  if (!first) return line_end(layout, line);
  return edge(layout, line, *last, false);
}

Selection select_at_point(const Layout& layout, float x, float y) {
  return Selection::collapsed(hit_test(layout, x, y));
}

Selection extend_to_point(const Layout& layout, Selection selection, float x, float y) {
  // Only the focus moves; the rest of the selection is kept.
  selection.focus = hit_test(layout, x, y);
  return selection;
}

std::vector<Rect> selection_rects(const Layout& layout, ByteRange range) {
  std::vector<Rect> out;
  if (range.start >= range.end) return out;
  for (const Line& line : layout.lines) {
    if (line.text_end <= range.start || line.text_start >= range.end) continue;
    const std::size_t line_first = out.size();
    for (const Run& run : line.runs) {
      for (const Cluster& c : run.clusters) {
        if (c.newline || c.end <= range.start || c.start >= range.end) continue;
        const float x0 = c.x;
        const float x1 = c.x + c.advance;
        // Touching clusters within one line are joined into one rectangle, with a small tolerance
        // for float rounding. In mixed-direction text a range can be split visually, so a line may
        // yield several rectangles.
        if (out.size() > line_first && std::fabs(out.back().x1 - x0) < 1e-3f) {
          out.back().x1 = x1;
        } else {
          out.push_back(Rect { x0, line.top, x1, line.top + line.height });
        }
      }
    }
  }
  return out;
}

}  // namespace text
