// Unicode White_Space: the test for one code point and trimming of UTF-8 texts.
//
// The set is the full White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000. Trimming matches the UTF-8
// encodings of those code points at the ends of the text, so it never splits a character and
// leaves bytes that are not valid UTF-8 where they are. The functions allocate nothing and
// return views into their argument.
#pragma once

#include <string_view>

namespace unicode {

[[nodiscard]] constexpr bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Removes every White_Space character from the start, the end, or both ends.
[[nodiscard]] std::string_view trim_start(std::string_view text) noexcept;
[[nodiscard]] std::string_view trim_end(std::string_view text) noexcept;
[[nodiscard]] std::string_view trim(std::string_view text) noexcept;

// True when the text is empty or holds only White_Space.
[[nodiscard]] inline bool is_blank(std::string_view text) noexcept { return trim_start(text).empty(); }

}  // namespace unicode
