// The Edit menu's actions on an editor: which apply right now, and performing one exactly as
// its keyboard shortcut does.
#pragma once

#include <quorvel_entrada/entrada.hpp>
#include <text_editor/state.hpp>

#include <cstdint>
#include <optional>

namespace quorvel_widget_edit_menu {

using quorvel_widget_text_editor::state::EditorState;
using quorvel_widget_text_editor::state::KeyOutcome;

enum class EditAction : std::uint8_t { Undo = 0, Redo = 1, Cut = 2, Copy = 3, Paste = 4, Delete = 5, SelectAll = 6 };

// An absent action is encoded as 7.
inline constexpr std::uint8_t NO_ACTION = 7;
[[nodiscard]] constexpr std::uint8_t encode(std::optional<EditAction> a) {
  return a ? static_cast<std::uint8_t>(*a) : NO_ACTION;
}
[[nodiscard]] constexpr std::optional<EditAction> decode(std::uint8_t b) {
  if (b >= NO_ACTION) return std::nullopt;
  return static_cast<EditAction>(b);
}

struct EditFlags {
  bool has_selection{false};
  bool can_undo{false};
  bool can_redo{false};
  bool can_paste{false};
  bool has_text{false};
  bool masked{false};  // nothing may be copied out of the field

  friend bool operator==(const EditFlags&, const EditFlags&) = default;

  [[nodiscard]] static EditFlags from_editor(const EditorState& editor, bool masked);
  [[nodiscard]] static EditFlags from_editor_with_paste(const EditorState& editor, bool masked, bool can_paste);
};

// Performs the action through the editor's key map, clipboard included. Cut and Copy answer
// Ignored on a masked editor.
[[nodiscard]] KeyOutcome apply(EditorState& editor, EditAction action,
                               quorvel_widget_text_editor_core::Clipboard& clipboard);

// A press of the character key `c` with Ctrl held, typing `c`.
[[nodiscard]] quorvel_entrada::KeyEvent ctrl_char(char c);

}  // namespace quorvel_widget_edit_menu
