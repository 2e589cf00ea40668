// Find and replace through the editor: each replacement is one recorded, undoable edit.
#include "text_editor/state.hpp"

namespace quorvel_widget_text_editor::state {

std::size_t EditorState::reemplazar_todo(const quorvel_widget_text_editor_core::FindQuery& query, std::string_view replacement) {
  // An empty query is refused before the buffer is touched; the caller sees the same 0 as for no
  // match.
  if (query.text.empty()) return 0;
  auto done = quorvel_widget_text_editor_core::replace_all(buffer, query, cursor, replacement);
  if (!done) return 0;
  // All the replacements arrive as one delta, so a single undo takes them all back.
  registrar_edicion(std::move(done->first));
  dedupe_cursors();
  // Only `first` was moved from, so the count is still intact.
  return done->second;
}

bool EditorState::reemplazar_siguiente(const quorvel_widget_text_editor_core::FindQuery& query, std::string_view replacement) {
  if (query.text.empty()) return false;
  std::optional<EditDelta> delta = quorvel_widget_text_editor_core::replace_next(buffer, query, cursor, replacement);
  if (!delta) return false;
  registrar_edicion(std::move(*delta));
  return true;
}

}  // namespace quorvel_widget_text_editor::state
