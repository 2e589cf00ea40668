// Text styles: a default style over the whole text and patches over byte ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "text/font.hpp"

namespace text {

// Solid colour of a run, straight alpha, components in [0, 1].
struct Brush {
  float r { 0 }, g { 0 }, b { 0 }, a { 1 };
  bool operator==(const Brush&) const = default;
};

enum class FontStyle : std::uint8_t { Normal, Italic };
// `Anywhere` lets a line break between any two characters when a word alone is too wide.
enum class OverflowWrap : std::uint8_t { Normal, Anywhere };
// 0 start, 1 middle, 2 end, 3 justified: the alignment codes of the toolkit.
enum class Alignment : std::uint8_t { Start = 0, Middle = 1, End = 2, Justified = 3 };

struct Style {
  FamilyList families { Family { .name = {}, .generic = GenericFamily::SansSerif } };
  float size { 16.0f };
  float line_height { 1.2f };  // multiple of `size`
  float weight { 400.0f };
  FontStyle style { FontStyle::Normal };
  float width { 100.0f };      // stretch in percent of the normal width
  float letter_spacing { 0 };  // pixels after every cluster
  float word_spacing { 0 };    // pixels after every space
  bool underline { false };
  std::optional<float> underline_offset;     // font's metric when absent
  std::optional<float> underline_thickness;
  bool strikethrough { false };
  std::optional<float> strikethrough_offset;
  std::optional<float> strikethrough_thickness;
  std::vector<FontFeature> features;
  std::vector<FontVariation> variations;
  Brush brush {};
  OverflowWrap overflow_wrap { OverflowWrap::Normal };
  bool operator==(const Style&) const = default;
};

// The properties one range overrides; absent fields keep what lies beneath.
struct StylePatch {
  std::optional<FamilyList> families;
  std::optional<float> size;
  std::optional<float> line_height;
  std::optional<float> weight;
  std::optional<FontStyle> style;
  std::optional<float> width;
  std::optional<float> letter_spacing;
  std::optional<float> word_spacing;
  std::optional<bool> underline;
  std::optional<bool> strikethrough;
  std::optional<std::vector<FontFeature>> features;
  std::optional<std::vector<FontVariation>> variations;
  std::optional<Brush> brush;
  std::optional<OverflowWrap> overflow_wrap;
};

void apply_patch(Style& style, const StylePatch& patch);

struct StyleSpan {
  std::size_t start { 0 };
  std::size_t end { 0 };
  StylePatch patch;
};

// Defaults plus ranged patches applied in push order (a later push wins where ranges
// overlap). Ranges that are empty, reversed or reach past the text are ignored at layout.
struct RangedStyles {
  Style defaults {};
  std::vector<StyleSpan> spans;

  void push_default(const StylePatch& patch) { apply_patch(defaults, patch); }
  void push(StylePatch patch, std::size_t start, std::size_t end) {
    spans.push_back(StyleSpan { .start = start, .end = end, .patch = std::move(patch) });
  }
};

}  // namespace text
