// Matching brackets for highlighting: ( with ), [ with ], { with }. The text is not parsed, so
// brackets inside strings and comments count like any other, and only brackets of one kind
// are counted against each other.
#pragma once

#include "text_editor_core/buffer.hpp"
#include "text_editor_core/cursor.hpp"

#include <optional>

namespace quorvel_widget_text_editor_core {

struct BracketPair {
  Pos bracket{};  // the bracket at or just before the caret
  Pos partner{};

  friend bool operator==(const BracketPair&, const BracketPair&) = default;
};

// The bracket at the caret is tried first, then the one before it; nothing when neither is a
// bracket with a partner.
[[nodiscard]] std::optional<BracketPair> find_bracket_pair(const Buffer& b, const Cursor& c);

}  // namespace quorvel_widget_text_editor_core
