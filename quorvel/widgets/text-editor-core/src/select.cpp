// Word and paragraph selections (double and triple clicks).
#include "text_editor_core/chars.hpp"
#include "text_editor_core/cursor.hpp"

#include <rope/utf8.hpp>

#include <algorithm>
#include <optional>

namespace quorvel_widget_text_editor_core {
namespace {

// The class to select at offset p, or nothing when there is no selection to make.
std::optional<CharClass> class_at(const Buffer& b, std::size_t p) {
  const auto& n = b.nucleo();
  std::size_t len = b.len_chars();
  // At the end of the text no character stands at p, so the one before it decides. The `len == 0`
  // test comes first because reading p - 1 needs a character to be there.
  if (p >= len) {
    if (len == 0 || char_class(n.char_at(p - 1)) == CharClass::LineBreak) return std::nullopt;
    return char_class(n.char_at(p - 1));
  }
  char32_t c = n.char_at(p);
  if (is_word_char(c)) return CharClass::Word;
  // A click just behind a word still counts as on it: in `foo bar`, offset 3 is the space, but the
  // `o` before it gives Word, and select_word then grows back to 0 while the end stays at 3.
  if (p > 0 && is_word_char(n.char_at(p - 1))) return CharClass::Word;
  const CharClass k = char_class(c);
  if (k == CharClass::LineBreak) return std::nullopt;
  return k;
}

bool is_blank(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Decoding starts at lead bytes, as a continuation byte does not begin a character. A line
    // with no characters at all comes out blank.
    if (rope::utf8::is_continuation(line[i])) continue;
    if (!is_white_space(rope::utf8::decode_at(line, i))) return false;
  }
  return true;
}

}  // namespace

Cursor Cursor::select_word(const Buffer& b, std::size_t line, std::size_t col) {
  std::size_t p = b.pos_to_offset(line, col);
  std::optional<CharClass> k = class_at(b, p);
  Cursor out;
  // Without a class there is nothing to grow over, so the result is a bare caret.
  if (!k) {
    out.set_caret(b, line, col);
    return out;
  }
  const auto& n = b.nucleo();
  std::size_t start = p, end = p;
  while (start > 0 && char_class(n.char_at(start - 1)) == *k) --start;
  while (end < b.len_chars() && char_class(n.char_at(end)) == *k) ++end;
  out.anchor = b.offset_to_pos(start);
  out.caret = b.offset_to_pos(end);
  out.preferred_col = out.caret.col;
  return out;
}

Cursor Cursor::select_paragraph(const Buffer& b, std::size_t line, std::size_t /*col*/) {
  std::size_t last = b.len_lines() - 1;
  std::size_t l = std::min(line, last);
  std::size_t start = l, end = l;
  // A blank line is selected by itself; any other grows each way until a blank line or the text's
  // end.
  if (!is_blank(b.line(l))) {
    while (start > 0 && !is_blank(b.line(start - 1))) --start;
    while (end < last && !is_blank(b.line(end + 1))) ++end;
  }
  std::size_t len = b.line_len_chars(end);
  return Cursor{.anchor = Pos{.line = start, .col = 0},
                .caret = Pos{.line = end, .col = len},
                .preferred_col = len};
}

}  // namespace quorvel_widget_text_editor_core
