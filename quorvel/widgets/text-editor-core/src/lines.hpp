// Line helpers shared by the line-wise operations.
#pragma once

#include "text_editor_core/buffer.hpp"

#include "write.hpp"

#include <algorithm>
#include <cstddef>

namespace quorvel_widget_text_editor_core::lines {

// Offset of line l's start; the text's length for a line past the end.
[[nodiscard]] inline std::size_t start(const Buffer& b, std::size_t l) {
  return b.nucleo().line_to_char(std::min(l, b.len_lines()));
}

// Where the lines first..last end: the start of the line after `last`, or the text's end.
[[nodiscard]] inline std::size_t end_after(const Buffer& b, std::size_t last) {
  return last + 1 < b.len_lines() ? b.nucleo().line_to_char(last + 1) : b.len_chars();
}

// Replaces `old_len` characters at `at` by `text`; what went in.
[[nodiscard]] inline std::string replace(Buffer& b, std::size_t at, std::size_t old_len, std::string_view text) {
  return edit::write(b, at, at + old_len, text).text;
}

}  // namespace quorvel_widget_text_editor_core::lines
