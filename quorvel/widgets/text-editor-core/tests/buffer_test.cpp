/*
 * Pins down how a text buffer maps between lines, columns, character offsets and bytes, and how it
 * clamps what lies outside the text. Most tests load a short text, ask for the same place in
 * several units and compare the answers, so a change to one mapping shows up against the others.
 * Edits, the word before a column and the character classes are checked as well. Offsets and
 * columns count characters, and only the byte queries count bytes.
 */
#include "text_editor_core/buffer.hpp"
#include "text_editor_core/chars.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using quorvel_widget_text_editor_core::Buffer;
using quorvel_widget_text_editor_core::Pos;

TEST(Buffer, EmptyText) {
  Buffer b;
  EXPECT_TRUE(b.is_empty());
  EXPECT_EQ(b.len_lines(), 1u);
  EXPECT_EQ(b.line(0), "");
  EXPECT_EQ(b.line_len_chars(0), 0u);
  EXPECT_EQ(b.char_at(0), std::nullopt);
  EXPECT_EQ(b.pos_to_offset(5, 5), 0u);
  EXPECT_EQ(b.offset_to_pos(9), (Pos{0, 0}));
  EXPECT_EQ(b.line_to_byte(3), 0u);
}

TEST(Buffer, TrailingLineFeedGivesEmptyLastLine) {
  Buffer b = Buffer::from_str("ab\n");
  EXPECT_EQ(b.len_lines(), 2u);
  EXPECT_EQ(b.line(0), "ab\n");
  EXPECT_EQ(b.line_len_chars(0), 2u);
  EXPECT_EQ(b.line(1), "");
  EXPECT_EQ(b.pos_to_offset(1, 0), 3u);
  EXPECT_EQ(b.pos_to_offset(0, 9), 2u);
  EXPECT_EQ(b.line_lens(), (std::vector<std::size_t>{2, 0}));
  EXPECT_EQ(b.char_to_line(3), 1u);
  EXPECT_EQ(b.line_to_byte(2), 3u);
  EXPECT_EQ(b.line_to_byte(9), 3u);
}

struct LenCase {
  const char* text;
  std::vector<std::size_t> lens;
};

// The break that ends a line is left out of its length, whatever its kind, a CR LF pair whole.
TEST(Buffer, LineLengths) {
  const std::vector<LenCase> cases = {
      {"a\r\nb", {1, 1}},          {"\r\n\r\n", {0, 0, 0}}, {"a\r\r\nb", {1, 0, 1}},
      {"a\rb", {1, 1}},             {"a\u2028b", {1, 1}},     {"a\u0085b\u2029", {1, 1, 0}},
      {"\u00f1o\u00f1o\n", {4, 0}}, {"x\v\fy", {1, 0, 1}},    {"\n\n", {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Buffer b = Buffer::from_str(c.text);
    EXPECT_EQ(b.line_lens(), c.lens);
    for (std::size_t i = 0; i < c.lens.size(); ++i) EXPECT_EQ(b.line_len_chars(i), c.lens[i]);
    // One past the last line is a valid question and has length 0.
    EXPECT_EQ(b.line_len_chars(c.lens.size()), 0u);
  }
}

// An offset between the CR and the LF of a pair names no place of its own: it is the end of its
// line, before the CR, as a column past the line's end is.
TEST(Buffer, OffsetInsideACrLfPair) {
  // The CR is at offset 2, the LF at 3 and `c` at 4. `crlf_at` holds only at the CR that starts a
  // pair, not at its LF, nor at a lone CR, even one that ends the text.
  Buffer b = Buffer::from_str("ab\r\ncd");
  EXPECT_EQ(b.offset_to_pos(2), (Pos{0, 2}));
  EXPECT_EQ(b.offset_to_pos(3), (Pos{0, 2}));
  EXPECT_EQ(b.offset_to_pos(4), (Pos{1, 0}));
  EXPECT_EQ(b.pos_to_offset(0, 3), 2u);
  EXPECT_TRUE(b.crlf_at(2));
  EXPECT_FALSE(b.crlf_at(3));
  EXPECT_FALSE(Buffer::from_str("a\rb").crlf_at(1));
  EXPECT_FALSE(Buffer::from_str("a\r").crlf_at(1));
}

// Out-of-range edits do what they can: an insert past the end appends, an erase takes what exists
// from its start on, and a slice whose end comes before its start is empty.
TEST(Buffer, ClampedEdits) {
  Buffer b = Buffer::from_str("ab");
  EXPECT_EQ(b.slice(5, 2), "");
  EXPECT_EQ(b.slice(1, 0), "");
  b.insert(100, "x");
  EXPECT_EQ(b.text(), "abx");
  Buffer c = Buffer::from_str("abc");
  c.erase(1, 100);
  EXPECT_EQ(c.text(), "a");
  c.erase(5, 9);
  EXPECT_EQ(c.text(), "a");
  c.set_text("new\ntext");
  EXPECT_EQ(c.len_lines(), 2u);
  c.replace_all("");
  EXPECT_TRUE(c.is_empty());
}

TEST(Buffer, PositionsCountCharactersNotBytes) {
  Buffer b = Buffer::from_str("\u00e9a\n\U0001F600b");
  EXPECT_EQ(b.len_chars(), 5u);
  EXPECT_EQ(b.offset_to_pos(4), (Pos{1, 1}));
  EXPECT_EQ(b.pos_to_offset(1, 1), 4u);
  EXPECT_EQ(b.char_to_byte(4), 8u);
  EXPECT_EQ(b.line_to_byte(1), 4u);
  EXPECT_EQ(b.char_at(3), U'\U0001F600');
}

// Bytes that are not UTF-8 never reach the rope: each bad sequence becomes U+FFFD.
TEST(Buffer, InvalidBytesAreReplaced) {
  Buffer b = Buffer::from_str("a\xFF" "b");
  EXPECT_EQ(b.text(), "a\uFFFD" "b");
  // A lead byte with nothing after it is replaced before it goes in, so it cannot join the bytes
  // that follow it in the text.
  b.insert(1, "\xC3");
  EXPECT_EQ(b.text(), "a\uFFFD\uFFFD" "b");
  EXPECT_EQ(b.len_chars(), 4u);
}

struct PrefixCase {
  const char* line;
  std::size_t col;
  std::size_t start;
  const char* prefix;
};

// The prefix is the run of word characters that ends at the column, which is clamped first: 99
// becomes 11 in `foo_bar baz`, and the run back from there starts at 8. Right after a space the
// run is empty and starts at the column itself.
TEST(Buffer, CurrentWordPrefix) {
  const std::vector<PrefixCase> cases = {
      {"foo_bar baz", 7, 0, "foo_bar"},
      {"foo_bar baz", 8, 8, ""},
      {"foo_bar baz", 99, 8, "baz"},
      {"a\u00f1ob", 4, 0, "a\u00f1ob"},
      {"x = 42", 6, 4, "42"},
      {"(\u0663\u0664", 3, 1, "\u0663\u0664"},  // Arabic-Indic digits are numeric
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Buffer b = Buffer::from_str(c.line);
    auto p = b.current_word_prefix(0, c.col);
    EXPECT_EQ(p.start_col, c.start);
    EXPECT_EQ(p.text, c.prefix);
  }
  EXPECT_EQ(Buffer::from_str("ab").current_word_prefix(3, 1).text, "");
}

struct ClassCase {
  char32_t c;
  quorvel_widget_text_editor_core::CharClass cls;
};

// Word takes in letters, the underscore and numeric characters beyond digits, such as U+2166 and
// U+00BD. A combining mark alone (U+0301) is Other, and the breaks are a class apart from Space.
TEST(Chars, Classes) {
  using quorvel_widget_text_editor_core::CharClass;
  const std::vector<ClassCase> cases = {
      {U'a', CharClass::Word},       {U'Z', CharClass::Word},      {U'7', CharClass::Word},
      {U'_', CharClass::Word},       {U'\u00f1', CharClass::Word}, {U'\u4e2d', CharClass::Word},
      {U'\u2166', CharClass::Word},  {U'\u00bd', CharClass::Word}, {U' ', CharClass::Space},
      {U'\t', CharClass::Space},     {U'\u00a0', CharClass::Space}, {U'\u3000', CharClass::Space},
      {U'\n', CharClass::LineBreak}, {U'\r', CharClass::LineBreak}, {U'\v', CharClass::LineBreak},
      {U'\f', CharClass::LineBreak}, {U'\u0085', CharClass::LineBreak}, {U'\u2028', CharClass::LineBreak},
      {U'\u2029', CharClass::LineBreak}, {U'.', CharClass::Other},
      {U'-', CharClass::Other},      {U'\u0301', CharClass::Other}, {U'\x01', CharClass::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(quorvel_widget_text_editor_core::char_class(c.c), c.cls);
  }
}

}  // namespace
