#include "text_editor_core/undo.hpp"

#include <rope/utf8.hpp>

#include <algorithm>

namespace text_editor_core {
namespace {

constexpr std::size_t RESERVED = 64;

bool is_pure_insertion(const EditDelta& d) { return d.removed.empty() && !d.inserted.empty(); }

// The typing rule: both pure insertions, no line feed typed, and the new text starting right
// where the last one ended.
bool continues(const EditDelta& last, const EditDelta& next) {
  return is_pure_insertion(last) && is_pure_insertion(next) && last.inserted.back() != '\n' &&
         next.inserted.find('\n') == std::string::npos &&
         next.at == last.at + rope::utf8::count_chars(last.inserted);
}

}  // namespace

UndoStack::UndoStack() { undo_.reserve(RESERVED); }

UndoStack UndoStack::with_capacity(std::size_t limit) {
  UndoStack s;
  s.undo_ = {};
  s.undo_.reserve(std::min(limit, RESERVED));
  s.limit_ = limit;
  return s;
}

void UndoStack::push(EditDelta delta) {
  undo_.push_back(std::move(delta));
  redo_.clear();
  if (undo_.size() > limit_) {
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(undo_.size() - limit_));
  }
}

void UndoStack::push_coalesce(EditDelta delta, Coalesce coalesce) {
  if (coalesce == Coalesce::Yes && !undo_.empty() && continues(undo_.back(), delta)) {
    EditDelta& last = undo_.back();
    last.inserted += delta.inserted;
    last.cursor_after = delta.cursor_after;
    redo_.clear();
    return;
  }
  push(std::move(delta));
}

bool UndoStack::undo(Buffer& buffer, Cursor& cursor) {
  if (undo_.empty()) return false;
  EditDelta d = std::move(undo_.back());
  undo_.pop_back();
  d.undo(buffer, cursor);
  redo_.push_back(std::move(d));
  return true;
}

bool UndoStack::redo(Buffer& buffer, Cursor& cursor) {
  if (redo_.empty()) return false;
  EditDelta d = std::move(redo_.back());
  redo_.pop_back();
  d.apply(buffer, cursor);
  undo_.push_back(std::move(d));
  return true;
}

void UndoStack::clear() {
  undo_.clear();
  redo_.clear();
}

}  // namespace text_editor_core
