// The undo and redo history of one editor, bounded by a count of entries.
//
// Plain typing merges into the last entry (`push_coalesce`); every other change is a step of
// its own. The stack owns its deltas.
#pragma once

#include "text_editor_core/delta.hpp"

#include <cstddef>
#include <vector>

namespace text_editor_core {

// Whether a change may merge into the previous step (plain typing with a single cursor).
enum class Coalesce : bool { No, Yes };

class UndoStack {
 public:
  // Room for 64 entries reserved, limit 256.
  UndoStack();
  // Room for min(limit, 64) entries reserved; with limit 0 nothing is ever kept.
  [[nodiscard]] static UndoStack with_capacity(std::size_t limit);

  // Records a change, forgets the redo list, then drops the oldest entries beyond the limit.
  void push(EditDelta delta);
  // Merges a typed insertion that continues the last one into it, else `push`.
  void push_coalesce(EditDelta delta, Coalesce coalesce);

  // Each returns false, changing nothing, when its list is empty.
  bool undo(Buffer& buffer, Cursor& cursor);
  bool redo(Buffer& buffer, Cursor& cursor);

  void clear();

  // Applied changes, oldest first.
  [[nodiscard]] const std::vector<EditDelta>& undo_entries() const noexcept { return undo_; }
  // Undone changes, the most recently undone last.
  [[nodiscard]] const std::vector<EditDelta>& redo_entries() const noexcept { return redo_; }
  [[nodiscard]] std::size_t limit() const noexcept { return limit_; }

 private:
  std::vector<EditDelta> undo_;
  std::vector<EditDelta> redo_;
  std::size_t limit_{256};
};

}  // namespace text_editor_core
