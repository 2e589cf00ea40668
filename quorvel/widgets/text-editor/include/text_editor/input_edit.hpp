// The parser edit of one change of the text, in the incremental parser's terms.
#pragma once

#include <text_editor_core/delta.hpp>
#include <text_editor_core/highlight/tree_cache.hpp>

#include <cstddef>

namespace quorvel_widget_text_editor::state {

using InputEdit = quorvel_widget_text_editor_core::highlight::InputEdit;
using InputPoint = quorvel_widget_text_editor_core::highlight::TextPoint;

// The parser edit of one delta that starts at `start_byte`, in row `start_row` at byte column
// `start_col`; the ends follow from the removed and inserted texts (rows count line feeds).
[[nodiscard]] InputEdit compute_input_edit(std::size_t start_byte, std::size_t start_row,
                                           std::size_t start_col,
                                           const quorvel_widget_text_editor_core::EditDelta& delta);

}  // namespace quorvel_widget_text_editor::state
