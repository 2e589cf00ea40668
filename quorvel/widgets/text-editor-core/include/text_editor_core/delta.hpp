// One undoable change: `removed` taken out and `inserted` put in at one character offset,
// with the cursor as it was before and after.
#pragma once

#include "text_editor_core/buffer.hpp"
#include "text_editor_core/cursor.hpp"

#include <cstddef>
#include <string>

namespace quorvel_widget_text_editor_core {

struct EditDelta {
  Cursor cursor_before{};
  Cursor cursor_after{};
  std::string removed{};
  std::string inserted{};
  std::size_t at{0};

  friend bool operator==(const EditDelta&, const EditDelta&) = default;

  // Performs the change again and sets `cursor` to `cursor_after`. Offsets are clamped, so a
  // text changed behind the history's back is never a failure.
  void apply(Buffer& buffer, Cursor& cursor) const;
  // Reverts the change and sets `cursor` to `cursor_before`, clamping likewise.
  void undo(Buffer& buffer, Cursor& cursor) const;
};

}  // namespace quorvel_widget_text_editor_core
