// The editor's side of incremental parsing.
#include "text_editor/state.hpp"

namespace quorvel_widget_text_editor::state {

void EditorState::drop_syntax_trees() {
  using quorvel_widget_text_editor_core::highlight::Language;
  quorvel_widget_text_editor_core::highlight::invalidate_tree_cache(tree_owner, Language::Rust);
  quorvel_widget_text_editor_core::highlight::invalidate_tree_cache(tree_owner, Language::Python);
}

}  // namespace quorvel_widget_text_editor::state
