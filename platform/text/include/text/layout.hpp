// Laying out text: itemising (script, bidi level, font per cluster), shaping, line breaking,
// bidi reordering and alignment. The result is a plain record of lines, runs in visual order,
// clusters for hit testing and positioned glyphs.
//
// Coordinates: x to the right, y down, origin at the top-left of the first line. Decoration
// offsets follow the font convention (positive above the baseline); a bar spans from
// `baseline - offset` to `baseline - offset + thickness`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "text/collection.hpp"
#include "text/font.hpp"
#include "text/style.hpp"

namespace text {

struct Glyph {
  std::uint32_t id { 0 };
  float x { 0 };  // from the run's offset
  float y { 0 };  // from the baseline, down
  float advance { 0 };
};

// The smallest unit of hit testing: one or more grapheme clusters that shaped together.
struct Cluster {
  std::size_t start { 0 };
  std::size_t end { 0 };
  float x { 0 };  // left edge in layout coordinates
  float advance { 0 };
  bool rtl { false };
  bool whitespace { false };
  bool newline { false };
  // The glyphs that show it: `glyphs[glyph_begin, glyph_end)` of its run, in visual order; none
  // for a line break or where no font covers it. A ligature is one glyph of a cluster of
  // several characters; a base with its marks, or a syllable, may be several glyphs.
  std::uint32_t glyph_begin { 0 };
  std::uint32_t glyph_end { 0 };
};

// Bold or slant the face lacks; the renderer applies it when drawing.
struct Synthesis {
  bool embolden { false };
  float skew_degrees { 0 };
  bool operator==(const Synthesis&) const = default;
};

struct DecorationMetrics {
  float underline_offset { 0 };
  float underline_thickness { 0 };
  float strikethrough_offset { 0 };
  float strikethrough_thickness { 0 };
};

// One glyph run: glyphs of one font, size and style on one line.
struct Run {
  Font font;
  float font_size { 0 };
  std::vector<std::int16_t> coords;  // normalised variation coordinates (2.14)
  Synthesis synthesis {};
  std::vector<Glyph> glyphs;         // visual order
  std::vector<Cluster> clusters;     // visual order
  std::size_t text_start { 0 };
  std::size_t text_end { 0 };
  std::uint8_t bidi_level { 0 };
  float offset { 0 };   // x of the run's left edge
  float advance { 0 };
  std::uint32_t style { 0 };  // index into `Layout::styles`
  float ascent { 0 };
  float descent { 0 };
  DecorationMetrics decorations {};  // the style's values where given, else the font's
};

enum class BreakReason : std::uint8_t { None, Regular, Explicit, Emergency };

struct Line {
  std::size_t text_start { 0 };
  std::size_t text_end { 0 };  // includes trailing white space and the line break
  float top { 0 };
  float height { 0 };
  float baseline { 0 };        // absolute y
  float ascent { 0 };
  float descent { 0 };
  float offset { 0 };          // x of the line's left edge after alignment
  float advance { 0 };         // width without trailing white space
  float full_advance { 0 };    // width with trailing white space
  BreakReason break_reason { BreakReason::None };  // how the line ended
  std::vector<Run> runs;       // visual order
};

enum class Direction : std::uint8_t { LeftToRight, RightToLeft };

struct Layout {
  std::vector<Line> lines;
  std::vector<Style> styles;   // the distinct styles runs refer to
  float width { 0 };           // widest line without trailing white space
  float full_width { 0 };      // widest line with trailing white space
  float height { 0 };
  std::size_t text_length { 0 };
  Direction direction { Direction::LeftToRight };
};

enum class Rounding : std::uint8_t { None, Pixel };

struct LayoutOptions {
  std::optional<float> max_width;  // none: lines break only at hard breaks
  Alignment alignment { Alignment::Start };
  float scale { 1.0f };
  Rounding rounding { Rounding::Pixel };  // baselines and line boxes on whole pixels
};

// Reusable scratch state (break iterators, bidi, shaping buffer). One thread at a time.
class LayoutContext {
public:
  LayoutContext();
  ~LayoutContext();
  LayoutContext(LayoutContext&&) noexcept;
  LayoutContext& operator=(LayoutContext&&) noexcept;
  LayoutContext(const LayoutContext&) = delete;
  LayoutContext& operator=(const LayoutContext&) = delete;

  struct Impl;
  [[nodiscard]] Impl& impl() { return *impl_; }

private:
  std::unique_ptr<Impl> impl_;
};

// Lays `text` (UTF-8) out. Never fails: characters no font covers draw the first font's
// missing glyph; an empty text gives one empty line with the default style's metrics.
[[nodiscard]] Layout layout(LayoutContext& context, FontCollection& fonts, std::string_view text,
                            const RangedStyles& styles, const LayoutOptions& options = {});

}  // namespace text
