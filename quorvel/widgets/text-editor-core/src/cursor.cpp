/*
 * Moves a caret through a `Buffer` and keeps the selection, which runs from `anchor` to `caret`.
 * Each move first calls `apply_anchor`, which must see the caret before it changes, then sets the
 * new position. Sideways moves and jumps also store the column in `preferred_col`; moves by line
 * or page only read it, so a caret that crosses a short line gets its old column back on a longer
 * one.
 */
#include "text_editor_core/cursor.hpp"

#include "text_editor_core/chars.hpp"

#include <unicode/line_break.hpp>

#include <algorithm>

namespace quorvel_widget_text_editor_core {
namespace {

bool is_space_class(char32_t c) { return char_class(c) == CharClass::Space; }

}  // namespace

// Extending keeps an anchor already set, so a run of extending moves grows one selection from
// where the first began. A move that does not extend drops it.
void Cursor::apply_anchor(Extend extend) {
  if (extend == Extend::No) {
    anchor.reset();
  } else if (!anchor) {
    anchor = caret;
  }
}

// Puts the caret at an offset and remembers its column.
void Cursor::place(const Buffer& b, std::size_t offset) {
  caret = b.offset_to_pos(offset);
  preferred_col = caret.col;
}

// Dropping a selection does not use up the move: the caret still goes one character left of where
// it stood, not to the selection's edge. At a line's start it goes to the end of the line before.
void Cursor::move_left(const Buffer& b, Extend extend) {
  apply_anchor(extend);
  if (caret.col > 0) {
    --caret.col;
  } else if (caret.line > 0) {
    --caret.line;
    caret.col = b.line_len_chars(caret.line);
  }
  preferred_col = caret.col;
}

void Cursor::move_right(const Buffer& b, Extend extend) {
  apply_anchor(extend);
  if (caret.line < b.len_lines() && caret.col < b.line_len_chars(caret.line)) {
    ++caret.col;
  } else if (caret.line + 1 < b.len_lines()) {
    caret = Pos{.line = caret.line + 1, .col = 0};
  }
  preferred_col = caret.col;
}

void Cursor::move_up(const Buffer& b, Extend extend) {
  apply_anchor(extend);
  if (caret.line > 0) {
    --caret.line;
    caret.col = std::min(b.line_len_chars(caret.line), preferred_col);
  } else {
    // On the first line the caret goes to column 0 but `preferred_col` stays, so a move down
    // afterwards returns to the old column.
    caret.col = 0;
  }
}

void Cursor::move_down(const Buffer& b, Extend extend) {
  apply_anchor(extend);
  if (caret.line + 1 < b.len_lines()) {
    ++caret.line;
    caret.col = std::min(b.line_len_chars(caret.line), preferred_col);
  } else {
    caret.col = b.line_len_chars(caret.line);
  }
}

void Cursor::move_home(const Buffer& b, Extend extend) {
  apply_anchor(extend);
  std::size_t len = b.line_len_chars(caret.line);
  std::size_t count = 0;
  if (caret.line < b.len_lines()) {
    const auto& n = b.nucleo();
    std::size_t start = n.line_to_char(caret.line);
    while (count < len && is_space_class(n.char_at(start + count))) ++count;
  }
  // Goes to the first character that is not a space, or to column 0 if already there: on a line
  // indented by 4, column 7 goes to 4, 4 to 0, and 0 to 4. On a blank line the indent is the whole
  // line.
  caret.col = count == caret.col ? 0 : count;
  preferred_col = caret.col;
}

void Cursor::move_end(const Buffer& b, Extend extend) {
  apply_anchor(extend);
  caret.col = b.line_len_chars(caret.line);
  preferred_col = caret.col;
}

void Cursor::move_doc_end(const Buffer& b, Extend extend) {
  apply_anchor(extend);
  std::size_t last = b.len_lines() - 1;
  caret = Pos{.line = last, .col = b.line_len_chars(last)};
  preferred_col = caret.col;
}

void Cursor::move_page_up(const Buffer& b, std::size_t page, Extend extend) {
  apply_anchor(extend);
  caret.line = caret.line > page ? caret.line - page : 0;
  caret.col = std::min(b.line_len_chars(caret.line), preferred_col);
}

void Cursor::move_page_down(const Buffer& b, std::size_t page, Extend extend) {
  apply_anchor(extend);
  std::size_t last = b.len_lines() - 1;
  caret.line = caret.line >= last || last - caret.line < page ? last : caret.line + page;
  caret.col = std::min(b.line_len_chars(caret.line), preferred_col);
}

// Skips what is not a word, then the word itself: in `foo, bar` the caret goes from 8 to 5, then
// to 0.
void Cursor::move_word_left(const Buffer& b, Extend extend) {
  apply_anchor(extend);
  std::size_t p = b.pos_to_offset(caret);
  const auto& n = b.nucleo();
  // Word moves stop at every line break, so they never leave the caret's line.
  while (p > 0 && !unicode::is_line_break(n.char_at(p - 1)) && !is_word_char(n.char_at(p - 1))) --p;
  while (p > 0 && is_word_char(n.char_at(p - 1))) --p;
  place(b, p);
}

// The mirror order, word first and then the gap, so the caret lands on the start of the next word:
// in `foo, bar` from 0 to 5, then to 8.
void Cursor::move_word_right(const Buffer& b, Extend extend) {
  apply_anchor(extend);
  std::size_t p = b.pos_to_offset(caret);
  std::size_t len = b.len_chars();
  const auto& n = b.nucleo();
  while (p < len && is_word_char(n.char_at(p))) ++p;
  while (p < len && !unicode::is_line_break(n.char_at(p)) && !is_word_char(n.char_at(p))) ++p;
  place(b, p);
}

void Cursor::set_caret(const Buffer& b, std::size_t line, std::size_t col) {
  caret = b.clamp(Pos{.line = line, .col = col});
  anchor.reset();
  preferred_col = caret.col;
}

// The anchor may lie on either side of the caret, so the ends are put in order; without one the
// range is empty, at the caret.
Range Cursor::selection_range(const Buffer& b) const {
  std::size_t c = b.pos_to_offset(caret);
  if (!anchor) return Range{.start = c, .end = c};
  std::size_t a = b.pos_to_offset(*anchor);
  return Range{.start = std::min(a, c), .end = std::max(a, c)};
}

}  // namespace quorvel_widget_text_editor_core
