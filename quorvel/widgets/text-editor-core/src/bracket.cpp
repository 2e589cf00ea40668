/*
 * Finds the bracket beside the caret and its partner by a plain scan of the characters, so
 * brackets inside strings and comments count like the rest. `find_bracket_pair` picks the
 * candidates and `partner` follows the nesting.
 */
#include "text_editor_core/bracket.hpp"

namespace quorvel_widget_text_editor_core {
namespace {

struct Kind {
  char32_t open;
  char32_t close;
};

constexpr Kind KINDS[] = {{U'(', U')'}, {U'[', U']'}, {U'{', U'}'}};

const Kind* kind_of(char32_t c) {
  for (const Kind& k : KINDS) {
    if (c == k.open || c == k.close) return &k;
  }
  return nullptr;
}

// The partner of the bracket `c` at offset `at`: forward from `at + 1` for an opening bracket,
// backward from `at - 1` for a closing one.
std::optional<std::size_t> partner(const Buffer& b, std::size_t at, char32_t c) {
  const Kind* k = kind_of(c);
  if (!k) return std::nullopt;
  const auto& n = b.nucleo();
  // Counts brackets of this one kind alone: in `(a(b))` from offset 0 the depth goes 1, 2, 1, 0,
  // and the partner is at 5.
  std::size_t depth = 1;
  if (c == k->open) {
    for (std::size_t i = at + 1; i < b.len_chars(); ++i) {
      char32_t x = n.char_at(i);
      if (x == k->open) ++depth;
      if (x == k->close && --depth == 0) return i;
    }
  } else {
    for (std::size_t i = at; i-- > 0;) {
      char32_t x = n.char_at(i);
      if (x == k->close) ++depth;
      if (x == k->open && --depth == 0) return i;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<BracketPair> find_bracket_pair(const Buffer& b, const Cursor& c) {
  std::size_t p = b.pos_to_offset(c.caret);
  // The character after the caret goes first; where it has no partner, the one before it is tried.
  for (std::size_t at : {p, p - 1}) {
    // With the caret at 0, `p - 1` has wrapped round, so the loop ends before using it.
    if (at == p - 1 && p == 0) break;
    auto ch = b.char_at(at);
    if (!ch) continue;
    if (auto q = partner(b, at, *ch)) {
      return BracketPair{.bracket = b.offset_to_pos(at), .partner = b.offset_to_pos(*q)};
    }
  }
  return std::nullopt;
}

}  // namespace quorvel_widget_text_editor_core
