/*
 * Replaces the editor's stored diagnostics whole, without merging; an empty list clears them.
 */
#include "text_editor/state.hpp"

namespace quorvel_widget_text_editor::state {

void EditorState::set_diagnostics(std::vector<Diagnostic> list) { diagnostics = std::move(list); }

}  // namespace quorvel_widget_text_editor::state
