/*
 * Ties the buffer, the cursors, the undo history and the parser's queue of edits together. A
 * single edit changes the buffer first and then passes through commit_single, which records the
 * delta for folds and parser, stores it for undo and raises the revision. Recording reads
 * positions from the changed buffer, so it must follow each change before the next one is made.
 * Replacing the whole text bypasses that path and discards the derived state instead.
 */
#include "text_editor/state.hpp"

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
  // Needs the buffer to count at least one line even when the text is empty, or the subtraction
  // would wrap.
  std::size_t last = buffer.len_lines() - 1;
  std::size_t len = buffer.line_len_chars(last);
  cursor = Cursor{.anchor = std::nullopt, .caret = Pos{.line = last, .col = len}, .preferred_col = len};
  undo.clear();
  ++revision;
  // The edits queued so far describe a text that no longer exists.
  pending_edits.clear();
  if (highlight_cache) highlight_cache->text.reset();
  drop_syntax_trees();
}

std::optional<std::string> EditorState::selected_text() const {
  if (!cursor.has_selection()) return std::nullopt;
  quorvel_widget_text_editor_core::Range r = cursor.selection_range(buffer);
  // An anchor can enclose no text; returning nothing then lets callers treat any result as
  // non-empty.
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
  // Clamped before comparing, so that columns 9 and 40 on a line of 5 characters count as the same
  // place and add one cursor, not two.
  const Pos p = buffer.clamp(Pos{.line = line, .col = col});
  if (cursor.caret == p) return;
  for (const Cursor& c : extra_cursors) {
    if (c.caret == p) return;
  }
  extra_cursors.push_back(Cursor{.anchor = std::nullopt, .caret = p, .preferred_col = p.col});
}

// The primary caret is listed first, so an extra cursor that meets it is the one to go. Only
// carets are compared; the dropped cursor's selection goes with it.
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

// The buffer has already changed; the text before `delta.at` is as it was, and with it the
// parser's row of the edit's start and where that row starts: the rope counts LFs on their own,
// the only breaks the parser knows.
void EditorState::record_parser_edit(const EditDelta& delta) {
  follow_folds(delta);
  if (!queues_parser_edits()) return;
  const std::size_t at = std::min(delta.at, buffer.len_chars());
  // The delta counts characters and the parser bytes: after a single two-byte letter, character 1
  // is byte 2.
  const std::size_t start_byte = buffer.char_to_byte(at);
  const std::size_t row = buffer.char_to_row(at);
  pending_edits.push_back(compute_input_edit(start_byte, row, start_byte - buffer.row_to_byte(row), delta));
  // The cached text gets the same edit; if it cannot take it, it is dropped rather than left out
  // of step with the buffer.
  if (std::optional<quorvel_widget_text_editor_core::highlight::GapText>& kept = highlight_cache->text)
    if (!kept->replace(start_byte, delta.removed.size(), delta.inserted)) kept.reset();
}

void EditorState::commit_single(EditDelta delta) {
  record_parser_edit(delta);
  settle_folds();
  // Moved away last, since record_parser_edit still has to read it.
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
  // The preferred column itself is kept: 20 on a line of 12 characters gives column 12 now, and a
  // longer line can use 20 again.
  c.caret = Pos{.line = *target, .col = std::min(c.preferred_col, b.line_len_chars(*target))};
  c.anchor.reset();
}

// Sorted and without duplicates, as the binary searches need. No caret is moved here.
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
