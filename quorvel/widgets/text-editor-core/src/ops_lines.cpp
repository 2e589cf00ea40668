// Duplicating and moving lines.
#include "lines.hpp"
#include "text_editor_core/ops.hpp"

#include <rope/utf8.hpp>

namespace quorvel_widget_text_editor_core {
namespace {

// Replaces the two lines by their swap and puts the caret on `target`, at its old column.
EditDelta apply_swap(Buffer& b, Cursor& c, LineSwap swap, std::size_t target) {
  Cursor before = c;
  std::string inserted = lines::replace(b, swap.at, rope::utf8::count_chars(swap.old_text), swap.new_text);
  std::size_t col = std::min(b.line_len_chars(target), c.caret.col);
  c = Cursor{.caret = Pos{.line = target, .col = col}, .preferred_col = col};
  return EditDelta{.cursor_before = before, .cursor_after = c,
                   .removed = std::move(swap.old_text), .inserted = std::move(inserted),
                   .at = swap.at};
}

}  // namespace

EditDelta duplicate_line(Buffer& b, Cursor& c) {
  Cursor before = c;
  std::size_t l = c.caret.line;
  std::string t = b.line(l);
  // A line with a break of its own is copied with it, whatever its kind; the last line has none
  // and its copy goes after an LF.
  std::string copy = l + 1 < b.len_lines() ? t : "\n" + t;
  std::size_t at = std::min(lines::start(b, l) + rope::utf8::count_chars(t), b.len_chars());
  std::string inserted = lines::replace(b, at, 0, copy);
  std::size_t col = std::min(b.line_len_chars(l + 1), c.caret.col);
  c = Cursor{.caret = Pos{.line = l + 1, .col = col}, .preferred_col = col};
  return EditDelta{.cursor_before = before, .cursor_after = c, .inserted = std::move(inserted),
                   .at = at};
}

std::optional<LineSwap> swap_lines_text(const Buffer& b, std::size_t i) {
  if (i + 1 >= b.len_lines()) return std::nullopt;
  std::string a = b.line(i);
  std::string next = b.line(i + 1);
  LineSwap out{.old_text = a + next, .at = lines::start(b, i)};
  if (i + 2 < b.len_lines()) {
    out.new_text = next;
    edit::append_line(out.new_text, a);
  } else {
    // The last line has no break: it takes the one of the line it changes places with, whatever
    // its kind (a CR LF pair whole), and that line, now last, goes without.
    const std::size_t body_end = out.at + b.line_len_chars(i);
    out.new_text = next + b.slice(body_end, lines::start(b, i + 1)) + b.slice(out.at, body_end);
  }
  return out;
}

std::optional<EditDelta> move_line_up(Buffer& b, Cursor& c) {
  std::size_t l = c.caret.line;
  if (l == 0) return std::nullopt;
  auto swap = swap_lines_text(b, l - 1);
  if (!swap) return std::nullopt;
  return apply_swap(b, c, std::move(*swap), l - 1);
}

std::optional<EditDelta> move_line_down(Buffer& b, Cursor& c) {
  std::size_t l = c.caret.line;
  auto swap = swap_lines_text(b, l);
  if (!swap) return std::nullopt;
  return apply_swap(b, c, std::move(*swap), l + 1);
}

}  // namespace quorvel_widget_text_editor_core
