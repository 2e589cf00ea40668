/*
 * Turns one text delta into the byte offsets and row/column points the incremental parser needs,
 * measuring the removed and the inserted text from the same start.
 */
#include "text_editor/input_edit.hpp"

#include <algorithm>
#include <string_view>

namespace quorvel_widget_text_editor::state {
namespace {

// Columns count bytes and only LF starts a row. From row 2, column 5, the text "ab\ncd" has its
// last LF at 2, so the end is row 3, column 5 - 2 - 1 = 2.
InputPoint end_point(InputPoint start, std::string_view text) {
  std::size_t last_lf = text.rfind('\n');
  if (last_lf == std::string_view::npos) return InputPoint{.row = start.row, .column = start.column + text.size()};
  auto feeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return InputPoint{.row = start.row + feeds, .column = text.size() - last_lf - 1};
}

}  // namespace

InputEdit compute_input_edit(std::size_t start_byte, std::size_t start_row, std::size_t start_col,
                             const quorvel_widget_text_editor_core::EditDelta& delta) {
  InputPoint start{.row = start_row, .column = start_col};
  return InputEdit{.start_byte = start_byte,
                   .old_end_byte = start_byte + delta.removed.size(),
                   .new_end_byte = start_byte + delta.inserted.size(),
                   .start_point = start,
                   .old_end_point = end_point(start, delta.removed),
                   .new_end_point = end_point(start, delta.inserted)};
}

}  // namespace quorvel_widget_text_editor::state
