// Character classes the layout steps share; UTF-8 itself is decoded by platform/unicode.
#pragma once

#include <cstddef>
#include <string_view>

#include <unicode/line_break.hpp>
#include <unicode/utf8.hpp>

namespace text {

using unicode::utf8::Decoded;

// The character at byte `i` (< s.size()); an invalid sequence is U+FFFD over its maximal
// invalid subpart.
inline Decoded decode_utf8(std::string_view s, std::size_t i) { return unicode::utf8::decode(s, i); }

inline bool is_newline(char32_t c) { return unicode::is_line_break(c); }

// Characters that need no glyph of their own when choosing a font for a cluster.
inline bool is_ignorable_for_coverage(char32_t c) {
  return c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
         (c >= 0xE0020 && c <= 0xE007F);
}

}  // namespace text
