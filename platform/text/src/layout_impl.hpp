// Internals of the layout pipeline: the steps in the order `layout` runs them.
#pragma once

#include <hb.h>
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "collection_impl.hpp"
#include "text/layout.hpp"

namespace text {

struct StyleSegment {
  std::size_t start;
  std::size_t end;
  std::uint32_t style;
};

// A stretch of text with one style, bidi level, script and face: the unit of shaping.
struct Item {
  std::size_t start { 0 };
  std::size_t end { 0 };
  std::uint32_t style { 0 };
  FaceId face { no_face };
  std::uint8_t level { 0 };
  hb_script_t script { HB_SCRIPT_COMMON };
};

struct ShapedGlyph {
  std::uint32_t id;
  float dx, dy, advance;
};

struct ShapedCluster {
  std::size_t start { 0 };
  std::size_t end { 0 };
  float advance { 0 };
  std::uint32_t item { 0 };
  std::uint32_t glyph_begin { 0 };
  std::uint32_t glyph_end { 0 };
  bool whitespace { false };
  bool newline { false };
  bool break_before { false };  // a soft break opportunity at `start`
};

// What every run cut from one item shares.
struct ItemInfo {
  Font font;
  float size { 0 };
  std::vector<std::int16_t> coords;
  Synthesis synthesis {};
  float ascent { 0 };
  float descent { 0 };
  float line_height { 0 };  // pixels
  DecorationMetrics decorations {};
};

struct Shaped {
  std::vector<ShapedCluster> clusters;  // logical order
  std::vector<ShapedGlyph> glyphs;
  std::vector<ItemInfo> items;
};

struct LineSpan {
  std::size_t begin;  // cluster indices
  std::size_t end;
  BreakReason reason;
};

struct LayoutContext::Impl {
  UBreakIterator* line_breaks { nullptr };
  UBreakIterator* characters { nullptr };
  UBiDi* bidi { nullptr };
  UText* utext { nullptr };
  hb_buffer_t* buffer { nullptr };
  bool segmentation_ready { false };  // the break iterators hold the current text
  std::vector<std::uint8_t> levels;  // per byte
  std::u16string utf16;
  std::vector<std::uint32_t> utf16_to_byte;
  std::vector<Item> items;
  std::vector<StyleSegment> segments;
  Shaped shaped;

  Impl();
  ~Impl();
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  // Points the break iterators' text at `text`; false when ICU refuses.
  bool set_text(std::string_view text);
};

// 1. Distinct styles and the segments that use them.
void resolve_styles(std::string_view text, const RangedStyles& ranged, float scale, std::vector<Style>& styles,
                    std::vector<StyleSegment>& segments);
// 2. Bidi levels per byte; the paragraph direction.
Direction resolve_bidi(LayoutContext::Impl& ctx, std::string_view text);
// 3. Items by style, level, script and face per grapheme cluster.
void itemize(LayoutContext::Impl& ctx, FontCollection::Impl& fonts, std::string_view text,
             const std::vector<Style>& styles);
// 4. Shaping of every item into clusters and glyphs.
void shape(LayoutContext::Impl& ctx, FontCollection::Impl& fonts, std::string_view text,
           const std::vector<Style>& styles);
// 5. Line spans over the clusters.
std::vector<LineSpan> break_lines(LayoutContext::Impl& ctx, std::string_view text, const std::vector<Style>& styles,
                                  const std::optional<float>& max_width);
// 6. Lines with runs in visual order, metrics and alignment.
void build_lines(LayoutContext::Impl& ctx, FontCollection::Impl& fonts, const std::vector<LineSpan>& spans,
                 const std::vector<Style>& styles, const LayoutOptions& options, Layout& out);

}  // namespace text
