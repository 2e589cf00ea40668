// What the highlighter keeps of each row of a text besides its spans.
#pragma once

#include <cstddef>

namespace quorvel_widget_text_editor_core::highlight {

// What the highlighter knows of one row of a kept tree's text besides its spans: its length in
// characters, and whether an edit touched the row, so that it must be highlighted again: `stale`,
// all of it; `partial`, only around what the edits wrote (edits within the row keep its spans, as
// they were before the edits).
struct RowMemo {
  std::size_t chars{0};
  bool stale{true};
  bool partial{false};
};

}  // namespace quorvel_widget_text_editor_core::highlight
