// Replacing the selection and deleting by character and by word.
#include "text_editor_core/ops.hpp"

#include "write.hpp"

#include <rope/utf8.hpp>

#include <algorithm>

namespace quorvel_widget_text_editor_core {
namespace {

// Removes [from, to) and leaves the caret at `caret`, anchor dropped.
EditDelta remove_range(Buffer& b, Cursor& c, std::size_t from, std::size_t to,
                       std::size_t caret) {
  Cursor before = c;
  // Has to be read before the write, which takes this text out of the buffer.
  std::string removed = b.slice(from, to);
  // Even a deletion can put text in: a CR may be added to keep a lone CR and an LF from joining,
  // and the delta must record it.
  edit::Written written = edit::write(b, from, to, "");
  c.anchor.reset();
  c.caret = b.offset_to_pos(caret);
  c.preferred_col = c.caret.col;
  return EditDelta{.cursor_before = before, .cursor_after = c, .removed = std::move(removed),
                   .inserted = std::move(written.text), .at = from};
}

}  // namespace

EditDelta replace_selection(Buffer& b, Cursor& c, std::string_view text) {
  return replace_range(b, c, c.selection_range(b), text);
}

// The range need not be the cursor's own selection. Whatever it was, the anchor is dropped and the
// caret ends up after the new text.
EditDelta replace_range(Buffer& b, Cursor& c, Range sel, std::string_view text) {
  // What reaches the buffer is valid UTF-8, so the delta's character counts match the text.
  std::string in = rope::utf8::to_valid(text);
  Cursor before = c;
  std::string removed = b.slice(sel.start, sel.end);
  edit::Written written = edit::write(b, sel.start, sel.end, in);
  c.anchor.reset();
  c.caret = b.offset_to_pos(std::min(written.text_end, b.len_chars()));
  c.preferred_col = c.caret.col;
  return EditDelta{.cursor_before = before, .cursor_after = c, .removed = std::move(removed),
                   .inserted = std::move(written.text), .at = sel.start};
}

// In "a", CR, LF, "b" with the caret at offset 3, the pair is found at 1, so 1 to 3 goes and the
// caret lands at 1. At the start of the text there is nothing to delete and no delta.
std::optional<EditDelta> delete_backward(Buffer& b, Cursor& c) {
  if (c.has_selection()) return replace_selection(b, c, "");
  std::size_t p = b.pos_to_offset(c.caret);
  if (p == 0) return std::nullopt;
  // A CR LF pair is one break and goes whole, as an LF alone does.
  const std::size_t from = p >= 2 && b.crlf_at(p - 2) ? p - 2 : p - 1;
  return remove_range(b, c, from, p, from);
}

std::optional<EditDelta> delete_forward(Buffer& b, Cursor& c) {
  if (c.has_selection()) return replace_selection(b, c, "");
  std::size_t p = b.pos_to_offset(c.caret);
  if (p >= b.len_chars()) return std::nullopt;
  // With the caret just before a CR LF pair both characters go, so no lone LF stays behind.
  const std::size_t to = b.crlf_at(p) ? p + 2 : p + 1;
  std::string removed = b.slice(p, to);
  edit::Written written = edit::write(b, p, to, "");
  // The text goes from after the caret, so the cursor is the same before and after.
  return EditDelta{.cursor_before = c, .cursor_after = c, .removed = std::move(removed),
                   .inserted = std::move(written.text), .at = p};
}

std::optional<EditDelta> delete_word_backward(Buffer& b, Cursor& c) {
  if (c.has_selection()) return replace_selection(b, c, "");
  std::size_t p = b.pos_to_offset(c.caret);
  if (p == 0) return std::nullopt;
  // A copy makes the move, so the deletion ends where the word motion would, and c stays untouched
  // if nothing is deleted.
  Cursor probe = c;
  probe.move_word_left(b, Extend::No);
  std::size_t q = b.pos_to_offset(probe.caret);
  if (q == p) return std::nullopt;
  return remove_range(b, c, q, p, q);
}

std::optional<EditDelta> delete_word_forward(Buffer& b, Cursor& c) {
  if (c.has_selection()) return replace_selection(b, c, "");
  std::size_t p = b.pos_to_offset(c.caret);
  if (p >= b.len_chars()) return std::nullopt;
  Cursor probe = c;
  probe.move_word_right(b, Extend::No);
  // The probe marks the far end of the deletion; the caret itself stays at p, since only text
  // after it goes.
  std::size_t q = b.pos_to_offset(probe.caret);
  if (q == p) return std::nullopt;
  Cursor before = c;
  std::string removed = b.slice(p, q);
  edit::Written written = edit::write(b, p, q, "");
  c.anchor.reset();
  return EditDelta{.cursor_before = before, .cursor_after = c, .removed = std::move(removed),
                   .inserted = std::move(written.text), .at = p};
}

}  // namespace quorvel_widget_text_editor_core
