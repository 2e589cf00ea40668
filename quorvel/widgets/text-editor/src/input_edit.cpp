#include "text_editor/input_edit.hpp"

#include <string_view>

namespace text_editor {
namespace {

std::uint32_t narrow(std::size_t v) { return static_cast<std::uint32_t>(v); }

InputPoint end_point(InputPoint start, std::string_view text) {
  std::size_t last_lf = text.rfind('\n');
  if (last_lf == std::string_view::npos) {
    return InputPoint{.row = start.row, .column = narrow(start.column + text.size())};
  }
  std::size_t feeds = 0;
  for (char ch : text) feeds += ch == '\n';
  return InputPoint{.row = narrow(start.row + feeds), .column = narrow(text.size() - last_lf - 1)};
}

}  // namespace

InputEdit compute_input_edit(std::size_t start_byte, std::size_t start_row, std::size_t start_col,
                             const text_editor_core::EditDelta& delta) {
  InputPoint start{.row = narrow(start_row), .column = narrow(start_col)};
  return InputEdit{.start_byte = narrow(start_byte),
                   .old_end_byte = narrow(start_byte + delta.removed.size()),
                   .new_end_byte = narrow(start_byte + delta.inserted.size()),
                   .start_point = start,
                   .old_end_point = end_point(start, delta.removed),
                   .new_end_point = end_point(start, delta.inserted)};
}

}  // namespace text_editor
