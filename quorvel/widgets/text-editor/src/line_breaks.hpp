// Which line breaks a text holds, as far as the incremental parser is concerned: it counts rows
// at LF only, while the buffer also ends lines at CR, VT, FF, NEL, U+2028 and U+2029.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel_widget_text_editor::line_breaks {

// Whether a break other than LF or CR LF starts at byte `i` of `text`.
[[nodiscard]] inline bool starts_break_besides_lf(std::string_view text, std::size_t i) noexcept {
  switch (static_cast<unsigned char>(text[i])) {
    case '\r': return i + 1 >= text.size() || text[i + 1] != '\n';
    case '\v':
    case '\f': return true;
    case 0xC2: return i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85;
    case 0xE2:
      return i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
             (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9);
    default: return false;
  }
}

// Whether any of `n` bytes could start a break other than LF: VT, FF, CR, or the first byte
// of NEL, U+2028 or U+2029. Written without an early exit, so that the compiler tests many
// bytes at once.
[[nodiscard]] inline bool may_start_break(const unsigned char* bytes, std::size_t n) noexcept {
  unsigned char hit = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = bytes[i];
    hit |= static_cast<unsigned char>((c >= '\v' && c <= '\r') | (c == 0xC2) | (c == 0xE2));
  }
  return hit != 0;
}

// Whether a break other than LF or CR LF occurs: a lone CR, VT, FF, NEL, U+2028 or U+2029.
// Where none does, the buffer's lines and the parser's rows are the same. The whole text is
// scanned on every highlight, so blocks in which no byte could start such a break are passed
// over at once; a block that has one is looked at byte by byte.
[[nodiscard]] inline bool any_besides_lf(std::string_view text) noexcept {
  constexpr std::size_t BLOCK = 64;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t block = 0; block < text.size(); block += BLOCK) {
    const std::size_t end = text.size() - block < BLOCK ? text.size() : block + BLOCK;
    if (!may_start_break(bytes + block, end - block)) continue;
    for (std::size_t i = block; i < end; ++i)
      if (starts_break_besides_lf(text, i)) return true;
  }
  return false;
}

// Whether the text holds a CR (of a pair or not) or any other break but LF. Such text, put
// anywhere, may make a break the parser does not count; and in such a text the buffer's lines
// (whose lengths keep the CR of a CR LF) differ from the highlighter's rows.
[[nodiscard]] inline bool any_cr_or_besides_lf(std::string_view text) noexcept {
  return text.find('\r') != std::string_view::npos || any_besides_lf(text);
}

}  // namespace quorvel_widget_text_editor::line_breaks
