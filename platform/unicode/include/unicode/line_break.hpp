// The characters that end a line: LF, CR (a CR LF pair is one break), VT, FF, NEL, U+2028
// LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR. Every reader that cuts text into lines takes
// this set, so a caret, a word move and a drawn row all end a line where the text store does.
#pragma once

#include <string_view>

namespace unicode {

[[nodiscard]] constexpr bool is_line_break(char32_t c) noexcept {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The UTF-8 text less the one line break it ends with (a CR LF pair whole), if any.
[[nodiscard]] constexpr std::string_view without_final_break(std::string_view text) noexcept {
  const auto ends_with = [&](std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
  };
  for (std::string_view tail : {"\r\n", "\n", "\r", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"})
    if (ends_with(tail)) return text.substr(0, text.size() - tail.size());
  return text;
}

// Whether valid UTF-8 text holds a line break anywhere.
[[nodiscard]] constexpr bool has_line_break(std::string_view text) noexcept {
  if (text.find_first_of("\n\r\v\f") != std::string_view::npos) return true;
  for (std::string_view other : {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"})
    if (text.find(other) != std::string_view::npos) return true;
  return false;
}

}  // namespace unicode
