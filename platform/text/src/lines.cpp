// Turns line spans into lines: runs cut from items and put in visual order, glyphs placed,
// line boxes measured (each run's box is its line height with the leading split evenly
// above and below), and finally every line aligned within the container.
#include <unicode/ubidi.h>

#include <algorithm>
#include <cmath>

#include "layout_impl.hpp"

namespace text {

namespace {

// Advances are float sums, so a line that just fills its container can come out a hair too wide;
// this slack keeps it from counting as overflowing.
constexpr float overflow_tolerance = 1e-3f;

// A stretch of neighbouring clusters in one line that share an item. `end` is exclusive and a
// piece is never empty, so build_lines can read `piece.end - 1`.
struct Piece {
  std::size_t begin;  // cluster indices
  std::size_t end;
  std::uint32_t item;
};

// `above` and `below` are distances from the baseline with leading included, while `ascent` and
// `descent` leave it out. All four start at zero and only grow.
struct Box {
  float above { 0 };
  float below { 0 };
  float ascent { 0 };
  float descent { 0 };
};

// With ascent 12, descent 4 and line height 20 the half-leading is 2, giving 14 above and 6 below.
// A line height of 12 makes it -2, so the box shrinks to 10 and 2.
void grow(Box& box, float ascent, float descent, float line_height) {
  const float half_leading = (line_height - (ascent + descent)) / 2;
  box.above = std::max(box.above, ascent + half_leading);
  box.below = std::max(box.below, descent + half_leading);
  box.ascent = std::max(box.ascent, ascent);
  box.descent = std::max(box.descent, descent);
}

// The box of a line without runs: the metrics of the text around it, or of the default style.
Box empty_line_box(const LayoutContext::Impl& ctx, FontCollection::Impl& fonts, const std::vector<Style>& styles,
                   std::size_t cluster_before) {
  Box box;
  const auto& clusters = ctx.shaped.clusters;
  if (!clusters.empty()) {
    // The index is clamped to the last cluster, so one past the end is accepted.
    const ItemInfo& info = ctx.shaped.items[clusters[std::min(cluster_before, clusters.size() - 1)].item];
    grow(box, info.ascent, info.descent, info.line_height);
    return box;
  }
  // Reached only when the text has no clusters; `styles` must hold at least one entry. The 0.8 and
  // 0.2 shares match those item_info uses for an item without a face.
  const Style& style = styles.front();
  float ascent = 0.8f * style.size;
  float descent = 0.2f * style.size;
  const std::vector<FaceId>& chain = fonts.chain_with_a_face(style).faces;
  if (!chain.empty() && fonts.load(chain.front())) {
    ascent = fonts.faces[chain.front()].metrics.ascent * style.size;
    descent = fonts.faces[chain.front()].metrics.descent * style.size;
  }
  grow(box, ascent, descent, style.size * style.line_height);
  return box;
}

// Moves a line so that its leftmost cluster outside the trailing white space lands on the target
// edge. Right-aligned in a container of 100, an advance of 60 gives target 40; if a trailing space
// of width 5 sits at the left, as in right-to-left text, the shift is 35 and the space hangs
// outside the content.
void align_line(Line& line, float container, Alignment alignment, bool justified, Direction direction,
                std::size_t trailing_from) {
  if (line.advance > container + overflow_tolerance) return;  // an overflowing line stays at the start
  float vis_left = 0;
  bool any = false;
  for (const Run& run : line.runs) {
    for (const Cluster& c : run.clusters) {
      if (c.start >= trailing_from) continue;
      vis_left = any ? std::min(vis_left, c.x) : c.x;
      any = true;
    }
  }
  const bool rtl = direction == Direction::RightToLeft;
  enum class Side { Left, Right, Centre } side = Side::Left;
  switch (alignment) {
    case Alignment::Start: side = rtl ? Side::Right : Side::Left; break;
    case Alignment::End: side = rtl ? Side::Left : Side::Right; break;
    case Alignment::Middle: side = Side::Centre; break;
    // A stretched line already fills the container, so left serves both directions; a line that
    // was not stretched falls back to the start side.
    case Alignment::Justified: side = justified ? Side::Left : (rtl ? Side::Right : Side::Left); break;
  }
  float target = 0;
  if (side == Side::Right) target = container - line.advance;
  if (side == Side::Centre) target = (container - line.advance) / 2;
  const float shift = target - vis_left;
  line.offset = target;
  if (shift == 0) return;
  // Glyph positions are relative to their run's offset, so only runs and clusters need to move.
  for (Run& run : line.runs) {
    run.offset += shift;
    for (Cluster& c : run.clusters) c.x += shift;
  }
}

}  // namespace

// Needs the clusters and items that shape() stored in the context, and `out.direction` already
// set. Lines are built from x 0 first and aligned in a second pass, because without a maximum
// width the container is the widest line, known only at the end.
void build_lines(LayoutContext::Impl& ctx, FontCollection::Impl& fonts, const std::vector<LineSpan>& spans,
                 const std::vector<Style>& styles, const LayoutOptions& options, Layout& out) {
  const auto& clusters = ctx.shaped.clusters;
  const auto& glyphs = ctx.shaped.glyphs;
  const auto& infos = ctx.shaped.items;
  std::vector<Piece> pieces;
  std::vector<UBiDiLevel> levels;
  std::vector<std::int32_t> visual;
  // This and `justified_lines` get one entry per span and are later indexed like `out.lines`,
  // which must therefore be empty on entry.
  std::vector<std::size_t> trailing_starts;
  std::vector<bool> justified_lines;
  float top = 0;

  for (const LineSpan& span : spans) {
    Line line;
    line.break_reason = span.reason;
    pieces.clear();
    for (std::size_t i = span.begin; i < span.end; ++i) {
      if (pieces.empty() || pieces.back().item != clusters[i].item) pieces.push_back(Piece { i, i + 1, clusters[i].item });
      else pieces.back().end = i + 1;
    }
    visual.resize(pieces.size());
    bool mixed = false;
    levels.resize(pieces.size());
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      levels[p] = ctx.items[pieces[p].item].level;
      visual[p] = static_cast<std::int32_t>(p);
      if (levels[p] & 1) mixed = true;
    }
    // Gives the logical piece for each visual place: levels 0, 1, 1, 0 yield 0, 2, 1, 3. Without
    // an odd level the identity order filled in above already holds.
    if (mixed) ubidi_reorderVisual(levels.data(), static_cast<std::int32_t>(pieces.size()), visual.data());

    std::size_t trailing = span.end;
    while (trailing > span.begin && clusters[trailing - 1].whitespace) --trailing;
    // Kept as a text offset, since align_line sees clusters in visual order; SIZE_MAX means that
    // nothing trails.
    const std::size_t trailing_from = trailing < span.end ? clusters[trailing].start : SIZE_MAX;
    float content = 0;
    float full = 0;
    std::size_t spaces = 0;
    for (std::size_t i = span.begin; i < span.end; ++i) {
      full += clusters[i].advance;
      if (i < trailing) {
        content += clusters[i].advance;
        if (clusters[i].whitespace && !clusters[i].newline) ++spaces;
      }
    }
    float extra = 0;
    // Only wrapped lines that fall short are stretched. With a maximum of 100, content of 88 and 3
    // spaces, each space gains 4; requiring a space also keeps the division from being by zero.
    if (options.alignment == Alignment::Justified && options.max_width && spaces > 0 &&
        (span.reason == BreakReason::Regular || span.reason == BreakReason::Emergency) && content < *options.max_width) {
      extra = (*options.max_width - content) / static_cast<float>(spaces);
    }

    Box box;
    float x = 0;
    for (std::size_t vi = 0; vi < pieces.size(); ++vi) {
      const Piece& piece = pieces[static_cast<std::size_t>(visual[vi])];
      const ItemInfo& info = infos[piece.item];
      const Item& item = ctx.items[piece.item];
      Run run;
      run.font = info.font;
      run.font_size = info.size;
      run.coords = info.coords;
      run.synthesis = info.synthesis;
      run.text_start = clusters[piece.begin].start;
      run.text_end = clusters[piece.end - 1].end;
      run.bidi_level = item.level;
      run.style = item.style;
      run.ascent = info.ascent;
      run.descent = info.descent;
      run.decorations = info.decorations;
      run.offset = x;
      const bool rtl = item.level & 1;
      run.clusters.reserve(piece.end - piece.begin);
      for (std::size_t k = 0; k < piece.end - piece.begin; ++k) {
        // Clusters are stored in logical order, so a right-to-left piece is read from its end: 3
        // to 6 is visited as 5, 4, 3.
        const std::size_t ci = rtl ? piece.end - 1 - k : piece.begin + k;
        const ShapedCluster& c = clusters[ci];
        float advance = c.advance;
        // This test must match the one that counted `spaces`, or the runs would not add up to the
        // line's advance.
        if (ci < trailing && c.whitespace && !c.newline) advance += extra;
        const auto first_glyph = static_cast<std::uint32_t>(run.glyphs.size());
        float pen = x;
        for (std::uint32_t g = c.glyph_begin; g < c.glyph_end; ++g) {
          const ShapedGlyph& sg = glyphs[g];
          // The pen follows glyph advances alone, so letter spacing and justification fall after a
          // cluster's glyphs. HarfBuzz offsets point up, hence the negated y.
          run.glyphs.push_back(Glyph { .id = sg.id, .x = pen - run.offset + sg.dx, .y = -sg.dy, .advance = sg.advance });
          pen += sg.advance;
        }
        run.clusters.push_back(Cluster { .start = c.start, .end = c.end, .x = x, .advance = advance, .rtl = rtl,
                                         .whitespace = c.whitespace, .newline = c.newline, .glyph_begin = first_glyph,
                                         .glyph_end = static_cast<std::uint32_t>(run.glyphs.size()) });
        x += advance;
      }
      run.advance = x - run.offset;
      grow(box, info.ascent, info.descent, info.line_height);
      line.runs.push_back(std::move(run));
    }
    if (pieces.empty()) box = empty_line_box(ctx, fonts, styles, span.begin == 0 ? 0 : span.begin - 1);

    const float added = extra * static_cast<float>(spaces);
    line.advance = content + added;
    line.full_advance = full + added;
    if (span.begin < span.end) {
      line.text_start = clusters[span.begin].start;
      line.text_end = clusters[span.end - 1].end;
    } else {
      // An empty line sits at the end of the cluster before it, or at 0 when it opens the text.
      line.text_start = line.text_end = span.begin > 0 ? clusters[span.begin - 1].end : 0;
    }
    float above = box.above;
    float height = box.above + box.below;
    // Rounding the height keeps every later top on a whole pixel, since tops are sums of heights:
    // 14.4 above and 5.3 below become a height of 20 with the baseline at 14.
    if (options.rounding == Rounding::Pixel) {
      above = std::round(above);
      height = std::round(height);
    }
    line.top = top;
    line.height = height;
    line.baseline = top + above;
    line.ascent = box.ascent;
    line.descent = box.descent;
    top += height;
    out.width = std::max(out.width, line.advance);
    out.full_width = std::max(out.full_width, line.full_advance);
    trailing_starts.push_back(trailing_from);
    justified_lines.push_back(extra > 0);
    out.lines.push_back(std::move(line));
  }
  out.height = top;

  const float container = options.max_width.value_or(out.width);
  for (std::size_t i = 0; i < out.lines.size(); ++i) {
    align_line(out.lines[i], container, options.alignment, justified_lines[i], out.direction, trailing_starts[i]);
  }
}

}  // namespace text
