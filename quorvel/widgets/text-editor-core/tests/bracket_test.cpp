/*
 * Runs a bracket search over a table of small texts, each loaded into a fresh buffer and searched
 * from one caret. In an expected pair the bracket at the caret comes first and its partner second,
 * so a backward search lists the later position first.
 */
#include "text_editor_core/bracket.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using quorvel_widget_text_editor_core::BracketPair;
using quorvel_widget_text_editor_core::Buffer;
using quorvel_widget_text_editor_core::Cursor;
using quorvel_widget_text_editor_core::Pos;

struct Case {
  const char* text;
  Pos caret;
  std::optional<BracketPair> want;
};

TEST(Bracket, FindsPartner) {
  // When the caret is not on a bracket, the one just before it is taken: column 7 of `(a(b)c)` is
  // the end of the text, so the `)` at 6 pairs with the `(` at 0.
  const std::vector<Case> cases = {
      {"(a(b)c)", {0, 0}, BracketPair{{0, 0}, {0, 6}}},
      {"(a(b)c)", {0, 7}, BracketPair{{0, 6}, {0, 0}}},
      {"(a(b)c)", {0, 2}, BracketPair{{0, 2}, {0, 4}}},
      {"()", {0, 1}, BracketPair{{0, 1}, {0, 0}}},  // the bracket at the caret wins
      {"(()", {0, 0}, std::nullopt},
      {"(]", {0, 0}, std::nullopt},
      {"([)]", {0, 0}, BracketPair{{0, 0}, {0, 2}}},  // kinds are counted apart
      {"{\n  x\n}", {2, 1}, BracketPair{{2, 0}, {0, 0}}},
      {"a[b]", {0, 9}, BracketPair{{0, 3}, {0, 1}}},  // the caret is clamped first
      {"abc", {0, 1}, std::nullopt},
      {"", {0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Buffer b = Buffer::from_str(c.text);
    EXPECT_EQ(quorvel_widget_text_editor_core::find_bracket_pair(b, Cursor{.caret = c.caret}), c.want);
  }
}

}  // namespace
