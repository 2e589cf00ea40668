// A cursor: a caret, an optional selection anchor and the column vertical moves aim for, with
// every caret movement of the editor's keys and the word and paragraph selections.
//
// Nothing fails: a cursor may hold a position beyond the current text (after edits at other
// cursors), and every operation clamps it as `Buffer::pos_to_offset` does when it needs an
// offset. Lengths are `Buffer::line_len_chars` (the line's break not counted).
#pragma once

#include "text_editor_core/buffer.hpp"
#include "text_editor_core/pos.hpp"

#include <cstddef>
#include <optional>

namespace quorvel_widget_text_editor_core {

// Whether a movement extends the selection (keeps or sets the anchor) or drops it.
enum class Extend : bool { No, Yes };

// A selection as character offsets, start not above end.
struct Range {
  std::size_t start{0};
  std::size_t end{0};

  friend bool operator==(const Range&, const Range&) = default;
};

struct Cursor {
  std::optional<Pos> anchor{};
  Pos caret{};
  std::size_t preferred_col{0};

  friend bool operator==(const Cursor&, const Cursor&) = default;

  void move_left(const Buffer& b, Extend extend);
  void move_right(const Buffer& b, Extend extend);
  void move_up(const Buffer& b, Extend extend);
  void move_down(const Buffer& b, Extend extend);
  // Smart home: the first non-blank column, or column 0 when already there.
  void move_home(const Buffer& b, Extend extend);
  void move_end(const Buffer& b, Extend extend);
  void move_doc_end(const Buffer& b, Extend extend);
  void move_page_up(const Buffer& b, std::size_t page, Extend extend);
  void move_page_down(const Buffer& b, std::size_t page, Extend extend);
  // Word moves stop at line breaks and never cross them.
  void move_word_left(const Buffer& b, Extend extend);
  void move_word_right(const Buffer& b, Extend extend);

  // Clamped caret, no anchor, preferred column = the caret's column.
  void set_caret(const Buffer& b, std::size_t line, std::size_t col);

  [[nodiscard]] bool has_selection() const noexcept { return anchor && *anchor != caret; }
  // The caret's offset twice without an anchor, else the ordered offsets of anchor and caret.
  [[nodiscard]] Range selection_range(const Buffer& b) const;

  // The run of same-class characters at a position (a word wins over what follows it).
  [[nodiscard]] static Cursor select_word(const Buffer& b, std::size_t line, std::size_t col);
  // The block of non-blank lines around a line, or a blank line alone.
  [[nodiscard]] static Cursor select_paragraph(const Buffer& b, std::size_t line, std::size_t col);

 private:
  void apply_anchor(Extend extend);
  void place(const Buffer& b, std::size_t offset);
};

}  // namespace quorvel_widget_text_editor_core
