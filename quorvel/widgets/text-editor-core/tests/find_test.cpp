/*
 * Covers searching a buffer and replacing what is found, from the list of matches up to undoing a
 * replacement. Matches are ranges of character offsets, while the next and previous searches take
 * a cursor and answer with positions, wrapping round the ends of the text. A replacement changes
 * the buffer and the cursor in place and hands back a record of the edit, which the undo stack can
 * take back. Without a match, nothing is changed or handed back.
 */
#include "text_editor_core/find.hpp"
#include "text_editor_core/undo.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace quorvel_widget_text_editor_core;

// The remembered column follows the caret's, since whole cursors are compared below and a
// replacement is expected to leave both the same.
Cursor caret(std::size_t line, std::size_t col) {
  return Cursor{.caret = Pos{line, col}, .preferred_col = col};
}

TEST(Find, AllMatches) {
  struct Case {
    const char* text;
    const char* query;
    bool case_sensitive;
    std::vector<Match> want;
  };
  // Without case, both sides are compared lower-cased, and U+0130 becomes `i` and U+0307. In
  // U+0130 followed by `x`, the `x` is third in the lower-cased text but is reported as {1, 2},
  // its place in the buffer.
  const std::vector<Case> cases = {
      {"aaaa", "aa", true, {{0, 2}, {2, 4}}},  // never overlapping
      {"aaa", "aa", true, {{0, 2}}},
      {"foo FOO fOo", "Foo", false, {{0, 3}, {4, 7}, {8, 11}}},
      {"foo FOO fOo", "Foo", true, {}},
      {"foo FOO fOo", "FOO", true, {{4, 7}}},
      {"abc", "", false, {}},
      {"", "a", false, {}},
      {"a\nb\na", "a", true, {{0, 1}, {4, 5}}},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T", false, {{0, 2}}},  // offsets in characters
      {"ab\nab", "b\na", true, {{1, 4}}},
      // U+0130 lower-cases to two characters: matches map back onto whole characters.
      {"x\xC4\xB0y", "\xC4\xB0", false, {{1, 2}}},
      {"\xC4\xB0x", "x", false, {{1, 2}}},
      {"\xC4\xB0", "i", false, {}},          // would end inside the capital's lower-cased form
      {"\xC4\xB0", "I", false, {}},
      {"\xC4\xB0", "i\xCC\x87", false, {{0, 1}}},  // its whole lower-cased form: one character
      {"i\xCC\x87", "\xC4\xB0", false, {{0, 2}}},
      {"\xC4\xB0\xC4\xB0", "\xCC\x87i", false, {}},  // would start inside one
      {"\xC4\xB0", "\xC4\xB0", true, {{0, 1}}},
      {"STRASSE", "strasse", false, {{0, 7}}},
  };
  for (const Case& c : cases) {
    const FindQuery q{.text = c.query, .case_sensitive = c.case_sensitive};
    EXPECT_EQ(all_matches(Buffer::from_str(c.text), q), c.want) << c.text << " / " << c.query;
  }
}

// Next takes the first match that starts at or after the caret; previous takes the last one that
// ends before it. From {1, 2}, offset 8, the match (6,8) ends at the caret and is passed over, so
// previous gives (3,5).
TEST(Find, NextAndPreviousWrapAround) {
  const Buffer b = Buffer::from_str("ab ab\nab");  // matches (0,2) (3,5) (6,8)
  const FindQuery q{.text = "ab", .case_sensitive = true};
  using Found = std::optional<std::pair<Pos, Pos>>;
  struct Case {
    Cursor at;
    Found next, prev;
  };
  const std::vector<Case> cases = {
      {caret(0, 0), Found{{{0, 0}, {0, 2}}}, Found{{{1, 0}, {1, 2}}}},  // a match at the caret
      {caret(0, 1), Found{{{0, 3}, {0, 5}}}, Found{{{1, 0}, {1, 2}}}},
      {caret(0, 2), Found{{{0, 3}, {0, 5}}}, Found{{{1, 0}, {1, 2}}}},  // one ending here is passed
      {caret(0, 3), Found{{{0, 3}, {0, 5}}}, Found{{{0, 0}, {0, 2}}}},
      {caret(1, 2), Found{{{0, 0}, {0, 2}}}, Found{{{0, 3}, {0, 5}}}},  // from the end
      {caret(9, 9), Found{{{0, 0}, {0, 2}}}, Found{{{0, 3}, {0, 5}}}},  // clamped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_next(b, q, c.at), c.next) << c.at.caret.line << "," << c.at.caret.col;
    EXPECT_EQ(find_prev(b, q, c.at), c.prev) << c.at.caret.line << "," << c.at.caret.col;
  }
  // A query with no match, or an empty one, gives nullopt and does not wrap forever.
  EXPECT_EQ(find_next(b, FindQuery{.text = "zz"}, caret(0, 0)), std::nullopt);
  EXPECT_EQ(find_prev(b, FindQuery{.text = ""}, caret(0, 0)), std::nullopt);
}

// The caret goes right after the new text, so the next call searches from there and not inside it:
// after the first call it is at 2 in `bb-a-a`, and the next match is the `a` at 3. The fourth call
// finds no `a` left.
TEST(Find, ReplaceNextMovesOn) {
  Buffer b = Buffer::from_str("a-a-a");
  const FindQuery q{.text = "a", .case_sensitive = true};
  Cursor c = caret(0, 0);
  auto d = replace_next(b, q, c, "bb");
  ASSERT_TRUE(d);
  EXPECT_EQ(b.text(), "bb-a-a");
  EXPECT_EQ(c, caret(0, 2));
  // The record's cursor before the edit selects the match, although the search began with a bare
  // caret.
  EXPECT_EQ(d->cursor_before, (Cursor{.anchor = Pos{0, 0}, .caret = Pos{0, 1}}));
  EXPECT_EQ(d->removed, "a");
  EXPECT_EQ(d->inserted, "bb");
  ASSERT_TRUE(replace_next(b, q, c, "bb"));
  ASSERT_TRUE(replace_next(b, q, c, "bb"));
  EXPECT_EQ(b.text(), "bb-bb-bb");
  EXPECT_FALSE(replace_next(b, q, c, "bb"));
  EXPECT_EQ(b.text(), "bb-bb-bb");
}

// The last `foo` starts at 6, before the caret at 8, so it does not count as next and the search
// wraps to offset 0.
TEST(Find, ReplaceNextWrapsToTheFirstMatch) {
  Buffer b = Buffer::from_str("foo x foo");
  Cursor c = caret(0, 8);  // inside the last match, none after it
  ASSERT_TRUE(replace_next(b, FindQuery{.text = "FOO"}, c, "y"));
  EXPECT_EQ(b.text(), "y x foo");
  EXPECT_EQ(c, caret(0, 1));
}

// One record spans from the start of the first match to the end of the last, the unmatched `-`
// between them included. A single undo so brings back the whole text and the cursor from before.
TEST(Find, ReplaceAllIsOneUndoStep) {
  Buffer b = Buffer::from_str("a-a");
  Cursor c = caret(0, 0);
  UndoStack undo;
  auto r = replace_all(b, FindQuery{.text = "a", .case_sensitive = true}, c, "bb");
  ASSERT_TRUE(r);
  EXPECT_EQ(b.text(), "bb-bb");
  EXPECT_EQ(r->second, 2u);
  EXPECT_EQ(r->first.at, 0u);
  EXPECT_EQ(r->first.removed, "a-a");
  EXPECT_EQ(r->first.inserted, "bb-bb");
  EXPECT_EQ(r->first.cursor_before, caret(0, 0));
  EXPECT_EQ(c, caret(0, 5));
  undo.push(r->first);
  ASSERT_TRUE(undo.undo(b, c));
  EXPECT_EQ(b.text(), "a-a");
  EXPECT_EQ(c, caret(0, 0));
}

TEST(Find, ReplaceAllCases) {
  struct Case {
    const char* text;
    FindQuery query;
    const char* with;
    const char* want;
    std::size_t count;
    Pos caret;
  };
  const std::vector<Case> cases = {
      {"x foo y foo z", {"foo", true}, "", "x  y  z", 2, {0, 5}},  // the span ends at the last match
      {"aa", {"a", true}, "aa", "aaaa", 2, {0, 4}},               // replacements are not searched
      {"Foo\nfoo", {"foo", false}, "bar\nbaz", "bar\nbaz\nbar\nbaz", 2, {3, 3}},
      {"x\xC4\xB0y\xC4\xB0", {"\xC4\xB0", false}, "I", "xIyI", 2, {0, 4}},
      // Removing what stood between a lone CR and an LF keeps the two apart, the LF written
      // CR LF; the half of a pair that a match parts pairs again.
      {"a\rx\nb\rx\n", {"x", true}, "", "a\r\r\nb\r\r\n", 2, {3, 0}},
      {"a\r\nb", {"\n", true}, "\n", "a\r\nb", 1, {1, 0}},
      {"a\r\nb", {"\r", true}, "\r", "a\r\nb", 1, {0, 1}},
  };
  for (const Case& c : cases) {
    Buffer b = Buffer::from_str(c.text);
    Cursor cur = caret(0, 0);
    auto r = replace_all(b, c.query, cur, c.with);
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(b.text(), c.want);
    EXPECT_EQ(r->second, c.count);
    EXPECT_EQ(cur.caret, c.caret) << c.text;
    EXPECT_EQ(cur.anchor, std::nullopt);
  }
  // Without a match the cursor stays where it was, not moved to an end of the text.
  Buffer b = Buffer::from_str("abc");
  Cursor cur = caret(0, 1);
  EXPECT_FALSE(replace_all(b, FindQuery{.text = "z"}, cur, "y"));
  EXPECT_EQ(b.text(), "abc");
  EXPECT_EQ(cur, caret(0, 1));
}

}  // namespace
