// The editing operations behind the editor's keys. Each works on one buffer and one cursor:
// it changes the text, moves that cursor and returns the change, or nothing (text and cursor
// untouched) when it does not apply. Every returned delta has `cursor_before` = the cursor as
// passed in and `cursor_after` = the cursor as left. Line breaks written are LF, but for the
// breaks that a line swap or a line's copy carries along, of whatever kind.
//
// A lone CR and an LF never merge into one CR LF break through an edit, so every Enter adds
// exactly one line and an edit that removes no break removes no line. Where an edit would bring
// an LF right after a lone CR (an LF it writes, or one it brings up by removing or moving what
// stood between), it writes a CR before that LF: the lone CR stays its line's break, and the
// LF's line ends in CR LF. So Enter at the start of a line that follows a lone CR writes CR LF
// and the indentation; a Backspace, Delete, cut or dedent that empties what stood between a
// lone CR and an LF writes a CR in its place; a paste ending in a lone CR before an LF gains a
// CR after it. The CR is part of the delta's `inserted`, so undo and redo give the texts back
// exactly. The halves of a CR LF pair that a replacement by offsets parts pair again with what
// they meet.
#pragma once

#include "text_editor_core/buffer.hpp"
#include "text_editor_core/cursor.hpp"
#include "text_editor_core/delta.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel_widget_text_editor_core {

// Typing and pasting: the selection (or nothing, at the caret) replaced by `text`.
[[nodiscard]] EditDelta replace_selection(Buffer& b, Cursor& c, std::string_view text);
// The same for the characters of `range` in place of the selection: a match found by offsets
// may part a CR LF pair, which no selection can.
[[nodiscard]] EditDelta replace_range(Buffer& b, Cursor& c, Range range, std::string_view text);

// One character before or after the caret, or the selection; a CR LF pair goes whole.
[[nodiscard]] std::optional<EditDelta> delete_backward(Buffer& b, Cursor& c);
[[nodiscard]] std::optional<EditDelta> delete_forward(Buffer& b, Cursor& c);
// Word deletion removes what the word moves pass over, so it never joins lines.
[[nodiscard]] std::optional<EditDelta> delete_word_backward(Buffer& b, Cursor& c);
[[nodiscard]] std::optional<EditDelta> delete_word_forward(Buffer& b, Cursor& c);

[[nodiscard]] EditDelta duplicate_line(Buffer& b, Cursor& c);

// Lines i and i + 1 swapped, as a replacement of `old_text` by `new_text` at `at`; an empty LF
// line moved under a line that ends in a lone CR is written CR LF, as above.
struct LineSwap {
  std::string old_text{};
  std::size_t at{0};
  std::string new_text{};
};
[[nodiscard]] std::optional<LineSwap> swap_lines_text(const Buffer& b, std::size_t i);

// Only the caret's line moves; the selection is dropped.
[[nodiscard]] std::optional<EditDelta> move_line_up(Buffer& b, Cursor& c);
[[nodiscard]] std::optional<EditDelta> move_line_down(Buffer& b, Cursor& c);

// Adds `prefix` and a space after each selected line's indentation, or takes them away when
// every non-blank line already has the prefix there.
[[nodiscard]] std::optional<EditDelta> toggle_line_comment(Buffer& b, Cursor& c,
                                                           std::string_view prefix);

// Indents every line of a selection spanning lines; otherwise types one indentation unit.
[[nodiscard]] EditDelta indent_or_insert_tab(Buffer& b, Cursor& c, bool use_spaces,
                                             std::size_t width);
// LF followed by the leading spaces and tabs of the caret's line.
[[nodiscard]] EditDelta insert_newline_auto_indent(Buffer& b, Cursor& c);
[[nodiscard]] std::optional<EditDelta> dedent(Buffer& b, Cursor& c, bool use_spaces,
                                              std::size_t width);

// `width` spaces, or one TAB.
[[nodiscard]] std::string indent_str(bool use_spaces, std::size_t width);

}  // namespace quorvel_widget_text_editor_core
