// Test helper: replacing part of a text and describing it as the parser edit an editor sends.
#pragma once

#include "text_editor_core/highlight/tree_cache.hpp"

#include <string>

namespace parser_edits {

// The LF row and byte column of a byte offset.
inline quorvel_widget_text_editor_core::highlight::TextPoint point_at(const std::string& text, std::size_t byte) {
  quorvel_widget_text_editor_core::highlight::TextPoint p;
  for (std::size_t i = 0; i < byte; ++i) {
    if (text[i] == '\n') {
      ++p.row;
      p.column = 0;
    } else {
      ++p.column;
    }
  }
  return p;
}

// Replaces [at, at + old_len) of `text` by `with` and returns the matching edit.
inline quorvel_widget_text_editor_core::highlight::InputEdit replace(std::string& text, std::size_t at,
                                                      std::size_t old_len, const std::string& with) {
  quorvel_widget_text_editor_core::highlight::InputEdit e{
      .start_byte = at, .old_end_byte = at + old_len, .new_end_byte = at + with.size()};
  e.start_point = point_at(text, at);
  e.old_end_point = point_at(text, at + old_len);
  text.replace(at, old_len, with);
  e.new_end_point = point_at(text, at + with.size());
  return e;
}

}  // namespace parser_edits
