// A position in a text: both counts in characters (Unicode scalar values), never bytes.
#pragma once

#include <cstddef>

namespace quorvel_widget_text_editor_core {

struct Pos {
  std::size_t line{0};  // line breaks before the point
  std::size_t col{0};   // characters from the start of that line

  friend bool operator==(const Pos&, const Pos&) = default;
};

}  // namespace quorvel_widget_text_editor_core
