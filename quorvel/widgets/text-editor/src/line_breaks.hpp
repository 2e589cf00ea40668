// Which line breaks a text holds, as far as the incremental parser is concerned: it counts rows
// at LF only, while the buffer also ends lines at CR, VT, FF, NEL, U+2028 and U+2029.
#pragma once

#include <cstddef>
#include <string_view>

namespace text_editor::line_breaks {

// Whether a break other than LF or CR LF occurs: a lone CR, VT, FF, NEL, U+2028 or U+2029.
// Where none does, the buffer's lines and the parser's rows are the same.
[[nodiscard]] inline bool any_besides_lf(std::string_view text) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Most bytes start no break at all: one test passes them by, the whole text being scanned.
    if (c > '\r' && c != 0xC2 && c != 0xE2) continue;
    switch (c) {
      case '\r':
        if (i + 1 >= text.size() || text[i + 1] != '\n') return true;
        break;
      case '\v':
      case '\f': return true;
      case 0xC2:
        if (i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return true;
        break;
      case 0xE2:
        if (i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
          return true;
        break;
      default: break;
    }
  }
  return false;
}

// Whether the text holds a CR (of a pair or not) or any other break but LF. Such text, put
// anywhere, may make a break the parser does not count; and in such a text the buffer's lines
// (whose lengths keep the CR of a CR LF) differ from the highlighter's rows.
[[nodiscard]] inline bool any_cr_or_besides_lf(std::string_view text) noexcept {
  return text.find('\r') != std::string_view::npos || any_besides_lf(text);
}

}  // namespace text_editor::line_breaks
