// The editor's side of incremental parsing.
#include "text_editor/state.hpp"

namespace text_editor {

void EditorState::drop_syntax_trees() {
  using quorvel_widget_text_editor_core::highlight::Language;
  quorvel_widget_text_editor_core::highlight::invalidate_tree_cache(tree_owner, Language::Rust);
  quorvel_widget_text_editor_core::highlight::invalidate_tree_cache(tree_owner, Language::Python);
}

}  // namespace text_editor
