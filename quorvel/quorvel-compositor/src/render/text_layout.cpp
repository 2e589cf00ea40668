/*
 * Decides how wide a text's lines may be and where the text sits in its rect, then lays out plain
 * text with those answers. The width and top rules are functions of their own, so that other kinds
 * of text can be placed by the same rules.
 */
#include "quorvel_compositor/render/text_layout.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace quorvel_compositor::render::text_layout {

// No value means no limit. Otherwise a line may exceed the rect by up to 1 before it wraps.
std::optional<float> max_line_width(const TextSpec& spec, const quorvel_layout::Rect& rect) {
  if (spec.no_wrap) return std::nullopt;
  return rect.w + 1.0f;
}

// Align 1 also centres vertically: a height of 20 in a rect of 40 starts 10 down. Taller text
// stays at the top instead of rising above it.
double text_top(const TextSpec& spec, const quorvel_layout::Rect& rect, double layout_height) {
  if (spec.align != 1) return rect.y;
  return rect.y + std::max((rect.h - layout_height) / 2.0, 0.0);
}

PlacedText place_plain_text(quorvel_text::Typesetter& typesetter, const TextSpec& t, const quorvel_layout::Rect& rect) {
  const std::optional<std::string_view> family =
      t.family ? std::optional<std::string_view>(*t.family) : std::nullopt;
  // Clamped before narrowing, since a plain cast would turn 2^32 lines into 0.
  const std::optional<std::uint32_t> lines =
      t.max_lines ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(
                        std::min<std::size_t>(*t.max_lines, std::numeric_limits<std::uint32_t>::max())))
                  : std::nullopt;
  PlacedText out;
  out.layout = typesetter.layout_clamped(t.text, t.size, max_line_width(t, rect), t.align, t.line_height, t.italic,
                                         family, t.weight, t.underline, t.strikethrough, t.letter_spacing,
                                         t.word_spacing, t.break_anywhere, t.font_features, t.font_variations, t.width,
                                         lines, t.ellipsis);
  out.x = rect.x;
  out.y = out.layout ? text_top(t, rect, out.layout->height) : rect.y;
  return out;
}

}  // namespace quorvel_compositor::render::text_layout
