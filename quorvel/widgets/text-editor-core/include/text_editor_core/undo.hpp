// The undo and redo history of one editor, bounded by a count of steps.
//
// Plain typing merges into the last entry (`push_coalesce`); every other change is a step of
// its own, except that the changes one key makes at several cursors form one step
// (`push_joined`). The limit counts steps, whatever their size, so a key typed at any number of
// cursors is undone whole; the oldest steps go first, each whole. The stack owns its deltas.
#pragma once

#include "text_editor_core/delta.hpp"

#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

namespace quorvel_widget_text_editor_core {

// Whether a change may merge into the previous step (plain typing with a single cursor).
enum class Coalesce : bool { No, Yes };

class UndoStack {
 public:
  // Limit 256 steps.
  UndoStack();
  // `limit` steps; with limit 0 nothing is ever kept.
  [[nodiscard]] static UndoStack with_capacity(std::size_t limit);

  // Records a change as a step of its own, forgets the redo list, then drops the oldest steps
  // beyond the limit.
  void push(EditDelta delta);
  // Merges a typed insertion that continues the last one into it, else `push`.
  void push_coalesce(EditDelta delta, Coalesce coalesce);
  // Records a change as part of the last step (a step of its own when there is none), so one
  // undo reverts both.
  void push_joined(EditDelta delta);

  // The change one delta of a step made to the text: the delta itself when redone, its
  // removed and inserted texts swapped when undone.
  using OnChange = std::function<void(const EditDelta& change)>;
  // Each reverts or repeats the last step, delta by delta (`on_change`, when given, after
  // each), and returns false, changing nothing, when its list is empty.
  bool undo(Buffer& buffer, Cursor& cursor, const OnChange& on_change = {});
  bool redo(Buffer& buffer, Cursor& cursor, const OnChange& on_change = {});

  void clear();

  // Applied changes, oldest first.
  [[nodiscard]] const std::deque<EditDelta>& undo_entries() const noexcept { return undo_; }
  // Undone changes, the most recently undone last.
  [[nodiscard]] const std::vector<EditDelta>& redo_entries() const noexcept { return redo_; }
  // The most steps `undo_entries` holds after a push.
  [[nodiscard]] std::size_t limit() const noexcept { return limit_; }

 private:
  // Appends a change, as a step of its own or joined to the last one, forgets the redo list
  // and trims.
  void record(EditDelta delta, bool joins);
  // Drops the oldest steps beyond the limit.
  void trim();

  // A deque: at the limit every step pushed drops the oldest, which a vector would pay for by
  // moving every entry after it.
  std::deque<EditDelta> undo_;
  std::vector<EditDelta> redo_;
  // Parallel to the lists: whether an entry belongs to the step of the entry before it (in
  // `undo_`) or after it (in `redo_`, which holds steps reversed).
  std::deque<bool> undo_joined_;
  std::vector<bool> redo_joined_;
  // The steps in `undo_` (its entries not joined to the one before).
  std::size_t undo_steps_{0};
  std::size_t limit_{256};
};

}  // namespace quorvel_widget_text_editor_core
