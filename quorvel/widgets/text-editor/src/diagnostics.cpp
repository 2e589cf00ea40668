#include "text_editor/state.hpp"

namespace text_editor {

void EditorState::set_diagnostics(std::vector<Diagnostic> list) { diagnostics = std::move(list); }

}  // namespace text_editor
