/*
 * Sorts single characters into word, space, line break and other by their Unicode properties.
 */
#include "text_editor_core/chars.hpp"

#include <unicode/line_break.hpp>
#include <unicode/uchar.h>

namespace quorvel_widget_text_editor_core {

bool is_word_char(char32_t c) noexcept {
  if (c == U'_') return true;
  auto cp = static_cast<UChar32>(c);
  return u_hasBinaryProperty(cp, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(cp) & U_GC_N_MASK) != 0;
}

bool is_white_space(char32_t c) noexcept {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

// Line breaks are tested first, since Unicode counts a line feed as white space too and it would
// come out as `Space`.
CharClass char_class(char32_t c) noexcept {
  if (unicode::is_line_break(c)) return CharClass::LineBreak;
  if (is_word_char(c)) return CharClass::Word;
  if (is_white_space(c)) return CharClass::Space;
  return CharClass::Other;
}

}  // namespace quorvel_widget_text_editor_core
