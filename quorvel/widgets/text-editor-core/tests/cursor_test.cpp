/*
 * Moves and selects with a cursor over small buffers and checks the caret, the anchor and the
 * remembered column. Most moves are rows of one table, run without extending; separate tests
 * follow sequences, where the state left by one move decides the next. The remembered column is
 * what ties vertical moves together: they aim for it and leave it alone, while horizontal moves
 * set it to the column they reach. The selection tests check how word and paragraph bounds are
 * found from a single place.
 */
#include "text_editor_core/cursor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using quorvel_widget_text_editor_core::Buffer;
using quorvel_widget_text_editor_core::Cursor;
using quorvel_widget_text_editor_core::Extend;
using quorvel_widget_text_editor_core::Pos;
using quorvel_widget_text_editor_core::Range;

using Move = std::function<void(Cursor&, const Buffer&)>;

// `preferred` is the remembered column expected after the move, which differs from the caret's
// column when a vertical move meets a short line.
struct MoveCase {
  const char* name;
  const char* text;
  Cursor start;
  Move move;
  Pos caret;
  std::size_t preferred;
};

// Takes the remembered column apart from the caret's, so that a case can start as if an earlier
// vertical move had left the two different.
Cursor at(std::size_t line, std::size_t col, std::size_t preferred) {
  return Cursor{.caret = Pos{line, col}, .preferred_col = preferred};
}

TEST(Cursor, Moves) {
  auto left = [](Cursor& c, const Buffer& b) { c.move_left(b, Extend::No); };
  auto right = [](Cursor& c, const Buffer& b) { c.move_right(b, Extend::No); };
  auto up = [](Cursor& c, const Buffer& b) { c.move_up(b, Extend::No); };
  auto down = [](Cursor& c, const Buffer& b) { c.move_down(b, Extend::No); };
  auto home = [](Cursor& c, const Buffer& b) { c.move_home(b, Extend::No); };
  auto end = [](Cursor& c, const Buffer& b) { c.move_end(b, Extend::No); };
  auto doc_end = [](Cursor& c, const Buffer& b) { c.move_doc_end(b, Extend::No); };
  auto page_up = [](Cursor& c, const Buffer& b) { c.move_page_up(b, 2, Extend::No); };
  auto page_down = [](Cursor& c, const Buffer& b) { c.move_page_down(b, 2, Extend::No); };
  auto word_left = [](Cursor& c, const Buffer& b) { c.move_word_left(b, Extend::No); };
  auto word_right = [](Cursor& c, const Buffer& b) { c.move_word_right(b, Extend::No); };

  // For a vertical move the column is the smaller of the remembered one and the line's length:
  // page up with 7 remembered lands on column 1 of `a` and still remembers 7. Home switches
  // between the first non-blank and column 0. Word right passes the rest of the word and then what
  // is not a word, so `foo.bar` goes from 0 to 4; word left does the reverse, from 4 over the full
  // stop and `foo` to 0. Neither leaves its line.
  const std::vector<MoveCase> cases = {
      {"left at origin", "ab", at(0, 0, 5), left, {0, 0}, 0},
      {"left wraps to previous end", "ab\ncd", at(1, 0, 0), left, {0, 2}, 2},
      {"left does not clamp first", "ab", at(0, 9, 9), left, {0, 8}, 8},
      {"right inside line", "ab", at(0, 1, 0), right, {0, 2}, 2},
      {"right wraps to next line", "ab\ncd", at(0, 2, 2), right, {1, 0}, 0},
      {"right at end of text stays", "ab\ncd", at(1, 2, 0), right, {1, 2}, 2},
      {"right at the end of a CR LF line", "a\r\nb", at(0, 1, 1), right, {1, 0}, 0},
      {"left onto the end of a CR LF line", "ab\r\ncd", at(1, 0, 0), left, {0, 2}, 2},
      {"up on first line goes to column 0", "abc", at(0, 2, 2), up, {0, 0}, 2},
      {"up keeps preferred column", "abcdef\nab", at(1, 2, 5), up, {0, 5}, 5},
      {"down onto short line", "abcdefghij\nabc\nabcdefghijkl", at(0, 9, 9), down, {1, 3}, 9},
      {"down onto long line", "abcdefghij\nabc\nabcdefghijkl", at(1, 3, 9), down, {2, 9}, 9},
      {"down on last line goes to its end", "ab\ncdef", at(1, 1, 1), down, {1, 4}, 1},
      {"home to first non-blank", "    abc", at(0, 6, 6), home, {0, 4}, 4},
      {"home from first non-blank to 0", "    abc", at(0, 4, 4), home, {0, 0}, 0},
      {"home from 0 to first non-blank", "    abc", at(0, 0, 0), home, {0, 4}, 4},
      {"home on blank line", "   ", at(0, 1, 1), home, {0, 3}, 3},
      {"home without indentation", "abc", at(0, 2, 2), home, {0, 0}, 0},
      {"end leaves out LF", "abc\nd", at(0, 0, 0), end, {0, 3}, 3},
      {"end stops before CR LF", "abc\r\nd", at(0, 0, 0), end, {0, 3}, 3},
      {"end stops before a lone CR", "abc\rd", at(0, 0, 0), end, {0, 3}, 3},
      {"end of missing line", "abc", at(4, 0, 0), end, {4, 0}, 0},
      {"doc end", "ab\ncde", at(0, 0, 0), doc_end, {1, 3}, 3},
      {"page up stops at 0", "a\nb\nc", at(1, 0, 7), page_up, {0, 1}, 7},
      {"page down stops at last", "abc\nb\ncdef", at(1, 0, 3), page_down, {2, 3}, 3},
      {"page down by page", "a\nb\nc\nd\ne", at(0, 0, 0), page_down, {2, 0}, 0},
      {"word left at line start", "ab\ncd\nef", at(2, 0, 0), word_left, {2, 0}, 0},
      {"word left over punctuation", "foo.bar", at(0, 4, 4), word_left, {0, 0}, 0},
      {"word left to word start", "foo bar", at(0, 6, 6), word_left, {0, 4}, 4},
      {"word right past full stop", "foo.bar", at(0, 0, 0), word_right, {0, 4}, 4},
      {"word right at line end", "ab\ncd", at(0, 2, 2), word_right, {0, 2}, 2},
      {"word right stops before LF", "ab  \ncd", at(0, 0, 0), word_right, {0, 4}, 4},
      {"word right stops before CR LF", "ab  \r\ncd", at(0, 0, 0), word_right, {0, 4}, 4},
      {"word left stops after CR LF", "ab\r\n  cd", at(1, 2, 2), word_left, {1, 0}, 0},
      {"word right over non-ASCII", "\u00f1and\u00fa x", at(0, 0, 0), word_right, {0, 6}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Buffer b = Buffer::from_str(c.text);
    Cursor cur = c.start;
    c.move(cur, b);
    EXPECT_EQ(cur.caret, c.caret);
    EXPECT_EQ(cur.preferred_col, c.preferred);
    // No case starts with an anchor, so this shows that a move without extending does not set one.
    EXPECT_FALSE(cur.anchor.has_value());
  }
}

// Down on the last line goes to its end, column 2, but keeps 6 remembered. Were it to remember 2,
// the move up would land on column 2 of the first line.
TEST(Cursor, DownFromLastLineThenUpReturnsToRememberedColumn) {
  Buffer b = Buffer::from_str("abcdefgh\nab");
  Cursor c = at(1, 1, 6);
  c.move_down(b, Extend::No);
  EXPECT_EQ(c.caret, (Pos{1, 2}));
  c.move_up(b, Extend::No);
  EXPECT_EQ(c.caret, (Pos{0, 6}));
}

TEST(Cursor, ExtendSetsAndKeepsAnchor) {
  Buffer b = Buffer::from_str("abc\ndef");
  Cursor c = at(0, 1, 1);
  c.move_right(b, Extend::Yes);
  EXPECT_EQ(c.anchor, (Pos{0, 1}));
  c.move_down(b, Extend::Yes);
  EXPECT_EQ(c.anchor, (Pos{0, 1}));
  EXPECT_EQ(c.caret, (Pos{1, 2}));
  EXPECT_TRUE(c.has_selection());
  EXPECT_EQ(c.selection_range(b), (Range{1, 6}));
  c.move_left(b, Extend::No);
  EXPECT_FALSE(c.anchor.has_value());
}

TEST(Cursor, SetCaretAndSelectionRange) {
  Buffer b = Buffer::from_str("ab\ncd");
  Cursor c{.anchor = Pos{0, 0}, .caret = Pos{0, 1}};
  c.set_caret(b, 99, 99);
  EXPECT_EQ(c.caret, (Pos{1, 2}));
  EXPECT_EQ(c.preferred_col, 2u);
  EXPECT_FALSE(c.anchor.has_value());

  // An anchor equal to the caret selects nothing, though it is set; the range is then empty at the
  // caret, 3 + 1 = 4.
  Cursor empty{.anchor = Pos{1, 1}, .caret = Pos{1, 1}};
  EXPECT_FALSE(empty.has_selection());
  EXPECT_EQ(empty.selection_range(b), (Range{4, 4}));
  // Both ends are clamped and then put in order: {1, 9} becomes {1, 2}, offset 5, and the range
  // starts at the caret, offset 1.
  Cursor backwards{.anchor = Pos{1, 9}, .caret = Pos{0, 1}};
  EXPECT_EQ(backwards.selection_range(b), (Range{1, 5}));
  Cursor none{.caret = Pos{7, 7}};
  EXPECT_EQ(none.selection_range(b), (Range{5, 5}));
}

// `anchor` is nullopt where there is nothing to select, and `caret` is then the place asked for.
struct WordCase {
  const char* text;
  Pos at;
  std::optional<Pos> anchor;
  Pos caret;
};

// The selection is the run of characters of one class around the place, so column 2 of `x+=-y`
// takes `+=-`, columns 1 to 4. A word that ends at the place goes before what follows it, and no
// run crosses a line break. The last case clamps {5, 5} to the end of `ab` first.
TEST(Cursor, SelectWord) {
  const std::vector<WordCase> cases = {
      {"foo bar", {0, 3}, Pos{0, 0}, {0, 3}},  // the word ending here wins over the space
      {"foo bar", {0, 4}, Pos{0, 4}, {0, 7}},
      {"foo bar", {0, 1}, Pos{0, 0}, {0, 3}},
      {"foo bar", {0, 7}, Pos{0, 4}, {0, 7}},  // end of text: the class before
      {"a  b", {0, 2}, Pos{0, 1}, {0, 3}},
      {"x+=-y", {0, 2}, Pos{0, 1}, {0, 4}},
      {"", {0, 0}, std::nullopt, {0, 0}},
      {"ab\n\ncd", {1, 0}, std::nullopt, {1, 0}},
      {"ab\ncd", {0, 2}, Pos{0, 0}, {0, 2}},  // on the LF, after a word
      {"ab \ncd", {0, 3}, std::nullopt, {0, 3}},
      {"ab \r\ncd", {0, 3}, std::nullopt, {0, 3}},  // on the CR of a pair, as on an LF
      {"ab  \r\ncd", {0, 3}, Pos{0, 2}, {0, 4}},     // blanks up to the pair, not its CR
      {"ab\r\n", {1, 0}, std::nullopt, {1, 0}},
      {"ab\n", {1, 0}, std::nullopt, {1, 0}},  // end of text after LF
      {"se\u00f1or x", {0, 2}, Pos{0, 0}, {0, 5}},
      {"ab", {5, 5}, Pos{0, 0}, {0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Buffer b = Buffer::from_str(c.text);
    Cursor got = Cursor::select_word(b, c.at.line, c.at.col);
    EXPECT_EQ(got.anchor, c.anchor);
    EXPECT_EQ(got.caret, c.caret);
    EXPECT_EQ(got.preferred_col, c.caret.col);
  }
}

struct ParagraphCase {
  std::size_t line;
  Pos anchor;
  Pos caret;
};

TEST(Cursor, SelectParagraph) {
  Buffer b = Buffer::from_str("a\nbb\n  \nccc\ndddd");
  const std::vector<ParagraphCase> cases = {
      {0, {0, 0}, {1, 2}}, {1, {0, 0}, {1, 2}}, {2, {2, 0}, {2, 2}},
      {3, {3, 0}, {4, 4}}, {9, {3, 0}, {4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Cursor got = Cursor::select_paragraph(b, c.line, 5);
    EXPECT_EQ(got.anchor, c.anchor);
    EXPECT_EQ(got.caret, c.caret);
    EXPECT_EQ(got.preferred_col, c.caret.col);
  }
  // A line of multi-byte white space (U+3000, U+00A0) is blank; one of other multi-byte
  // characters is not.
  Buffer wide = Buffer::from_str("\u00e9\n\u3000\u00a0\n\U0001F600x");
  const std::vector<ParagraphCase> wide_cases = {
      {0, {0, 0}, {0, 1}}, {1, {1, 0}, {1, 2}}, {2, {2, 0}, {2, 2}},
  };
  for (const auto& c : wide_cases) {
    SCOPED_TRACE(c.line);
    Cursor got = Cursor::select_paragraph(wide, c.line, 0);
    EXPECT_EQ(got.anchor, c.anchor);
    EXPECT_EQ(got.caret, c.caret);
  }
}

}  // namespace
