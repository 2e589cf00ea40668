// Literal find and replace over a buffer: every match, the next and previous match from a
// caret with wrap-around, and replacing one match or all of them as one undoable change.
//
// Matches are character offsets into the buffer's text and never overlap. Without case
// sensitivity both texts are lower-cased character by character (full Unicode lower-casing) and
// a match is mapped back onto the characters of the buffer it covers, so it can be longer or
// shorter than the query where lower-casing changes lengths (U+0130 becomes two characters);
// an occurrence that would cover only part of a character's lower-cased form is no match.
#pragma once

#include "text_editor_core/buffer.hpp"
#include "text_editor_core/cursor.hpp"
#include "text_editor_core/delta.hpp"
#include "text_editor_core/pos.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel_widget_text_editor_core {

struct FindQuery {
  std::string text{};  // matched literally; empty matches nothing
  bool case_sensitive{false};
};

// Characters [start, end) of the buffer's text.
struct Match {
  std::size_t start{0};
  std::size_t end{0};

  friend bool operator==(const Match&, const Match&) = default;
};

[[nodiscard]] std::vector<Match> all_matches(const Buffer& buffer, const FindQuery& query);

// The first match starting at or after the caret, else the first of the text.
[[nodiscard]] std::optional<std::pair<Pos, Pos>> find_next(const Buffer& buffer,
                                                           const FindQuery& query,
                                                           const Cursor& cursor);
// The last match ending before the caret, else the last of the text.
[[nodiscard]] std::optional<std::pair<Pos, Pos>> find_prev(const Buffer& buffer,
                                                           const FindQuery& query,
                                                           const Cursor& cursor);

// Selects the next match and types `replacement` over it; the caret ends after it.
[[nodiscard]] std::optional<EditDelta> replace_next(Buffer& buffer, const FindQuery& query,
                                                    Cursor& cursor, std::string_view replacement);

// Replaces every match (all found before any replacement) in one edit spanning the first to the
// last match; the caret ends after the last replacement. Gives the change and the match count.
[[nodiscard]] std::optional<std::pair<EditDelta, std::size_t>> replace_all(
    Buffer& buffer, const FindQuery& query, Cursor& cursor, std::string_view replacement);

}  // namespace quorvel_widget_text_editor_core
