// The editor's side of incremental parsing.
#include "text_editor/state.hpp"

namespace quorvel_widget_text_editor::state {

void EditorState::drop_syntax_trees() {
  namespace hl = quorvel_widget_text_editor_core::highlight;
  for (hl::Language language : hl::tree_sitter_languages()) hl::invalidate_tree_cache(tree_owner, language);
}

}  // namespace quorvel_widget_text_editor::state
