// Soft wrap: the switch and the row moves.
#include "text_editor/state.hpp"

namespace text_editor {

void EditorState::set_ajuste(bool on) {
  if (on == ajuste) return;
  ajuste = on;
  if (!on) clave_ajuste.valid = false;
}

bool EditorState::alternar_ajuste() {
  set_ajuste(!ajuste);
  return ajuste;
}

bool EditorState::mover_renglones(int, bool) { return false; }
bool EditorState::borde_de_renglon(bool, bool) { return false; }

}  // namespace text_editor
