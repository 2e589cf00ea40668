#include "text_editor_core/undo.hpp"

#include <rope/utf8.hpp>
#include <unicode/line_break.hpp>

#include <algorithm>

namespace quorvel_widget_text_editor_core {
namespace {

bool is_pure_insertion(const EditDelta& d) { return d.removed.empty() && !d.inserted.empty(); }

// The typing rule: both pure insertions, no line break typed, and the new text starting right
// where the last one ended. A break of any kind ends a step as LF does: a paste that ends in a
// lone CR, VT, FF, NEL, U+2028 or U+2029 keeps the typing after it out of its step.
bool continues(const EditDelta& last, const EditDelta& next) {
  const bool last_ends_in_break = unicode::without_final_break(last.inserted).size() < last.inserted.size();
  return is_pure_insertion(last) && is_pure_insertion(next) && !last_ends_in_break &&
         !unicode::has_line_break(next.inserted) && next.at == last.at + rope::utf8::count_chars(last.inserted);
}

}  // namespace

UndoStack::UndoStack() = default;

UndoStack UndoStack::with_capacity(std::size_t limit) {
  UndoStack s;
  s.limit_ = limit;
  return s;
}

void UndoStack::push(EditDelta delta) { record(std::move(delta), false); }

void UndoStack::push_joined(EditDelta delta) {
  const bool joins = !undo_.empty();
  record(std::move(delta), joins);
}

void UndoStack::record(EditDelta delta, bool joins) {
  undo_.push_back(std::move(delta));
  undo_joined_.push_back(joins);
  if (!joins) ++undo_steps_;
  redo_.clear();
  redo_joined_.clear();
  trim();
}

// The limit counts steps, not entries: a step cut at the front would undo part of a key and
// leave the rest for good, and the step being pushed, the newest, is never the one dropped.
void UndoStack::trim() {
  if (undo_steps_ <= limit_) return;
  std::size_t drop = 0;
  for (; undo_steps_ > limit_; --undo_steps_) {
    ++drop;
    while (drop < undo_.size() && undo_joined_[drop]) ++drop;
  }
  undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(drop));
  undo_joined_.erase(undo_joined_.begin(), undo_joined_.begin() + static_cast<std::ptrdiff_t>(drop));
}

void UndoStack::push_coalesce(EditDelta delta, Coalesce coalesce) {
  // Typing never merges into a step that edited several cursors.
  if (coalesce == Coalesce::Yes && !undo_.empty() && !undo_joined_.back() && continues(undo_.back(), delta)) {
    EditDelta& last = undo_.back();
    last.inserted += delta.inserted;
    last.cursor_after = delta.cursor_after;
    redo_.clear();
    redo_joined_.clear();
    return;
  }
  push(std::move(delta));
}

bool UndoStack::undo(Buffer& buffer, Cursor& cursor, const OnChange& on_change) {
  if (undo_.empty()) return false;
  // The step's deltas are reverted last first. On the redo list the step's first delta ends
  // on top, and each of the others keeps its mark: it belongs with the entry above it.
  bool joined = true;
  while (!undo_.empty() && joined) {
    EditDelta d = std::move(undo_.back());
    joined = undo_joined_.back();
    undo_.pop_back();
    undo_joined_.pop_back();
    d.undo(buffer, cursor);
    if (on_change) {
      EditDelta change = d;
      std::swap(change.removed, change.inserted);
      on_change(change);
    }
    redo_joined_.push_back(joined);
    redo_.push_back(std::move(d));
  }
  --undo_steps_;
  return true;
}

bool UndoStack::redo(Buffer& buffer, Cursor& cursor, const OnChange& on_change) {
  if (redo_.empty()) return false;
  bool first = true;
  while (!redo_.empty() && (first || redo_joined_.back())) {
    EditDelta d = std::move(redo_.back());
    redo_.pop_back();
    redo_joined_.pop_back();
    d.apply(buffer, cursor);
    if (on_change) on_change(d);
    undo_joined_.push_back(!first);
    undo_.push_back(std::move(d));
    first = false;
  }
  ++undo_steps_;
  return true;
}

void UndoStack::clear() {
  undo_.clear();
  redo_.clear();
  undo_joined_.clear();
  redo_joined_.clear();
  undo_steps_ = 0;
}

}  // namespace quorvel_widget_text_editor_core
