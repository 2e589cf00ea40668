// Emoji ranges of a text: the bytes that are drawn from the emoji family whatever family the
// text asks for, so emoji come out in colour even where the requested font has monochrome
// glyphs for the same characters.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "text/style.hpp"

namespace quorvel_text {

// A byte range [start, end) of a text.
struct RangoEmoji {
  std::size_t start { 0 };
  std::size_t end { 0 };
  bool operator==(const RangoEmoji&) const = default;
};

// Whether a code point is shown as emoji by default (the table of emoji-presentation ranges).
[[nodiscard]] bool presentacion_emoji(char32_t cp);

// The emoji ranges of a text, in order, not overlapping, adjacent emoji clusters merged.
[[nodiscard]] std::vector<RangoEmoji> rangos_emoji(std::string_view text);

// Sets the generic emoji family over every emoji range of `text`. Call it after every other
// property, so that it wins over any family chosen for those bytes.
void empujar_familia_emoji(text::RangedStyles& builder, std::string_view text);

}  // namespace quorvel_text
