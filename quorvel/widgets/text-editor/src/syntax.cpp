// The editor's side of incremental parsing.
#include "text_editor/state.hpp"

namespace text_editor {

void EditorState::drop_syntax_trees() {}

}  // namespace text_editor
