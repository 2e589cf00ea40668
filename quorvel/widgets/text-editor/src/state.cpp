#include "text_editor/state.hpp"

#include "line_breaks.hpp"

#include <rope/utf8.hpp>

#include <algorithm>

namespace quorvel_widget_text_editor::state {

EditorState EditorState::with_options(EditorOptions options) {
  EditorState s;
  s.options = options;
  return s;
}

void EditorState::set_text(std::string_view text) {
  buffer.set_text(text);
  guard_lines.clear();
  std::size_t last = buffer.len_lines() - 1;
  std::size_t len = buffer.line_len_chars(last);
  cursor = Cursor{.anchor = std::nullopt, .caret = Pos{.line = last, .col = len}, .preferred_col = len};
  undo.clear();
  ++revision;
  // The edits queued so far describe a text that no longer exists.
  pending_edits.clear();
  only_lf_breaks = !line_breaks::any_besides_lf(text);
  drop_syntax_trees();
}

std::optional<std::string> EditorState::selected_text() const {
  if (!cursor.has_selection()) return std::nullopt;
  quorvel_widget_text_editor_core::Range r = cursor.selection_range(buffer);
  if (r.start == r.end) return std::nullopt;
  return buffer.slice(r.start, r.end);
}

void EditorState::select_all() {
  extra_cursors.clear();
  std::size_t last = buffer.len_lines() - 1;
  std::size_t len = buffer.line_len_chars(last);
  cursor = Cursor{.anchor = Pos{}, .caret = Pos{.line = last, .col = len}, .preferred_col = len};
}

std::vector<Cursor> EditorState::all_cursors() const {
  std::vector<Cursor> out;
  out.reserve(extra_cursors.size() + 1);
  for_each_cursor([&](const Cursor& c) { out.push_back(c); });
  return out;
}

void EditorState::add_cursor_at(std::size_t line, std::size_t col) {
  line = std::min(line, buffer.len_lines() - 1);
  col = std::min(col, buffer.line_len_chars(line));
  Pos p{.line = line, .col = col};
  if (cursor.caret == p) return;
  for (const Cursor& c : extra_cursors) {
    if (c.caret == p) return;
  }
  extra_cursors.push_back(Cursor{.anchor = std::nullopt, .caret = p, .preferred_col = col});
}

void EditorState::dedupe_cursors() {
  std::vector<Pos> seen{cursor.caret};
  std::erase_if(extra_cursors, [&](const Cursor& c) {
    if (std::find(seen.begin(), seen.end(), c.caret) != seen.end()) return true;
    seen.push_back(c.caret);
    return false;
  });
}

std::optional<std::string> EditorState::linea_o_nada(std::size_t line) const {
  if (line >= buffer.len_lines()) return std::nullopt;
  return buffer.line(line);
}

void EditorState::registrar_edicion(EditDelta delta) { commit_single(std::move(delta)); }

// The buffer has already changed; the text before `delta.at` is as it was, so the start of the
// edit is found in the new text. The parser counts rows at LF only: while every break was LF or
// CR LF its rows were the buffer's lines, but for one place: a CR right before the edit that has
// lost its LF to it now ends a line of the buffer and no row of the parser. Otherwise the LFs
// before the edit are counted.
void EditorState::record_parser_edit(const EditDelta& delta) {
  follow_folds(delta);
  const std::size_t at = std::min(delta.at, buffer.len_chars());
  if (queues_parser_edits()) {
    const std::size_t start_byte = buffer.char_to_byte(at);
    std::size_t row = 0;
    std::size_t col = 0;
    if (only_lf_breaks) {
      row = buffer.char_to_line(at);
      if (at > 0 && row > 0 && buffer.char_at(at - 1) == U'\r' && !buffer.crlf_at(at - 1)) --row;
      col = start_byte - buffer.line_to_byte(row);
    } else {
      const std::string before = buffer.slice(0, at);
      row = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
      const std::size_t lf = before.rfind('\n');
      col = lf == std::string::npos ? before.size() : before.size() - lf - 1;
    }
    pending_edits.push_back(compute_input_edit(start_byte, row, col, delta));
  }
  // Whether the new text still breaks at LF and CR LF only: the inserted text brings no other
  // break, and no CR before the edit has lost the LF that followed it.
  if (only_lf_breaks) {
    if (line_breaks::any_cr_or_besides_lf(delta.inserted)) {
      only_lf_breaks = false;
    } else if (at > 0 && buffer.char_at(at - 1) == U'\r') {
      const std::optional<char32_t> next =
          delta.inserted.empty() ? buffer.char_at(at) : std::optional<char32_t>(rope::utf8::decode_at(delta.inserted, 0));
      if (next != U'\n') only_lf_breaks = false;
    }
  }
}

void EditorState::commit_single(EditDelta delta) {
  record_parser_edit(delta);
  drop_folds_without_region();
  undo.push(std::move(delta));
  ++revision;
}

// ---- guard lines

void snap_cursor_off_guard(Cursor& c, const Buffer& b, const std::vector<std::size_t>& guards,
                           int direction) {
  if (guards.empty() || b.is_empty()) return;
  std::size_t last = b.len_lines() - 1;
  std::size_t line = std::min(c.caret.line, last);
  auto guarded = [&](std::size_t l) { return std::binary_search(guards.begin(), guards.end(), l); };
  if (!guarded(line)) return;
  auto search = [&](bool forward) -> std::optional<std::size_t> {
    std::size_t l = line;
    while (forward ? l < last : l > 0) {
      l = forward ? l + 1 : l - 1;
      if (!guarded(l)) return l;
    }
    return std::nullopt;
  };
  bool forward = direction >= 0;
  std::optional<std::size_t> target = search(forward);
  if (!target) target = search(!forward);
  if (!target) return;
  c.caret = Pos{.line = *target, .col = std::min(c.preferred_col, b.line_len_chars(*target))};
  c.anchor.reset();
}

void EditorState::set_guard_lines(std::vector<std::size_t> lines) {
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  guard_lines = std::move(lines);
}

bool EditorState::is_guard_line(std::size_t line) const {
  return std::binary_search(guard_lines.begin(), guard_lines.end(), line);
}

void EditorState::snap_off_guards(int direction) {
  if (guard_lines.empty()) return;
  snap_cursor_off_guard(cursor, buffer, guard_lines, direction);
  for (Cursor& c : extra_cursors) snap_cursor_off_guard(c, buffer, guard_lines, direction);
}

}  // namespace quorvel_widget_text_editor::state
