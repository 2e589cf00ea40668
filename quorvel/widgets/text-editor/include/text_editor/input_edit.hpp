// The edit record an incremental parser takes: byte offsets and (row, byte column) points of
// the start, the old end and the new end of one replacement.
#pragma once

#include <text_editor_core/delta.hpp>

#include <cstddef>
#include <cstdint>

namespace text_editor {

struct InputPoint {
  std::uint32_t row{0};
  std::uint32_t column{0};  // bytes from the start of the row

  friend bool operator==(const InputPoint&, const InputPoint&) = default;
};

struct InputEdit {
  std::uint32_t start_byte{0};
  std::uint32_t old_end_byte{0};
  std::uint32_t new_end_byte{0};
  InputPoint start_point{};
  InputPoint old_end_point{};
  InputPoint new_end_point{};

  friend bool operator==(const InputEdit&, const InputEdit&) = default;
};

// The parser edit of one delta that starts at `start_byte`, in row `start_row` at byte column
// `start_col`; the ends follow from the removed and inserted texts (rows count line feeds).
[[nodiscard]] InputEdit compute_input_edit(std::size_t start_byte, std::size_t start_row,
                                           std::size_t start_col,
                                           const text_editor_core::EditDelta& delta);

}  // namespace text_editor
