/*
 * Maps Edit menu actions to the key presses that do the same in the editor, and reads from the
 * editor which actions apply. All but Select all pass through the editor's key handling together
 * with the caller's clipboard. Applying does not look at the flags, so an action with nothing to
 * do is still sent and the editor's answer returned.
 */
#include "edit_menu/actions.hpp"

namespace quorvel_widget_edit_menu {

EditFlags EditFlags::from_editor(const EditorState& editor, bool masked) {
  // The clipboard is not asked here: Paste counts as possible.
  return from_editor_with_paste(editor, masked, true);
}

EditFlags EditFlags::from_editor_with_paste(const EditorState& editor, bool masked, bool can_paste) {
  return EditFlags{.has_selection = editor.has_selection(),
                   .can_undo = !editor.undo.undo_entries().empty(),
                   .can_redo = !editor.undo.redo_entries().empty(),
                   .can_paste = can_paste,
                   .has_text = !editor.is_empty(),
                   .masked = masked};
}

quorvel_entrada::KeyEvent ctrl_char(char c) {
  std::string s(1, c);
  return quorvel_entrada::KeyEvent{.key = quorvel_entrada::Character{s},
                                   .text = s,
                                   .modifiers = quorvel_entrada::Modifiers{.ctrl = true},
                                   .state = quorvel_entrada::KeyState::Pressed,
                                   .repeat = false};
}

KeyOutcome apply(EditorState& editor, EditAction action, quorvel_widget_text_editor_core::Clipboard& clipboard) {
  switch (action) {
    case EditAction::Undo: return editor.apply_key_with_clipboard(ctrl_char('z'), clipboard);
    case EditAction::Redo: return editor.apply_key_with_clipboard(ctrl_char('y'), clipboard);
    // Exactly the shortcuts, so a masked field refuses them here as it does from the keyboard.
    case EditAction::Cut: return editor.apply_key_with_clipboard(ctrl_char('x'), clipboard);
    case EditAction::Copy: return editor.apply_key_with_clipboard(ctrl_char('c'), clipboard);
    case EditAction::Paste: return editor.apply_key_with_clipboard(ctrl_char('v'), clipboard);
    case EditAction::Delete:
      // Delete is a named key and carries no text, unlike the character shortcuts.
      return editor.apply_key_with_clipboard(
          quorvel_entrada::KeyEvent{.key = quorvel_entrada::NamedKey::Delete, .text = std::nullopt, .modifiers = {}},
          clipboard);
    case EditAction::SelectAll:
      // Calls the editor directly and reports Handled even when there is no text.
      editor.select_all();
      return KeyOutcome::Handled;
  }
  // Reached only by a value outside the enumerators, such as a cast of 7.
  return KeyOutcome::Ignored;
}

}  // namespace quorvel_widget_edit_menu
