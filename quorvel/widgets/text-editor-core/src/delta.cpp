/*
 * Replays one edit forwards or backwards by swapping the text taken out with the text put in, then
 * restores the cursor saved for that side.
 */
#include "text_editor_core/delta.hpp"

#include <rope/utf8.hpp>

#include <algorithm>

namespace quorvel_widget_text_editor_core {
namespace {

void replace(Buffer& buffer, std::size_t at, const std::string& out, const std::string& in) {
  // Offsets count characters while `out` is UTF-8, so its byte size would remove too much. The
  // text is not compared: the buffer must be in the state this edit was recorded against.
  if (!out.empty()) buffer.erase(at, at + rope::utf8::count_chars(out));
  if (!in.empty()) buffer.insert(std::min(at, buffer.len_chars()), in);
}

}  // namespace

void EditDelta::apply(Buffer& buffer, Cursor& cursor) const {
  replace(buffer, at, removed, inserted);
  cursor = cursor_after;
}

void EditDelta::undo(Buffer& buffer, Cursor& cursor) const {
  replace(buffer, at, inserted, removed);
  cursor = cursor_before;
}

}  // namespace quorvel_widget_text_editor_core
