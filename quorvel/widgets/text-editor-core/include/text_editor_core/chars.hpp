// Character classes of the word operations.
#pragma once

#include <cstdint>

namespace quorvel_widget_text_editor_core {

// Every line break is a class of its own, so a run of one class never spans lines.
enum class CharClass : std::uint8_t {
  Word,       // Unicode Alphabetic or Numeric, and '_'
  Space,      // Unicode White_Space except the line breaks
  LineBreak,  // LF, CR, VT, FF, NEL, U+2028, U+2029
  Other,      // punctuation, symbols, other controls
};

[[nodiscard]] bool is_word_char(char32_t c) noexcept;
[[nodiscard]] bool is_white_space(char32_t c) noexcept;
[[nodiscard]] CharClass char_class(char32_t c) noexcept;

}  // namespace quorvel_widget_text_editor_core
