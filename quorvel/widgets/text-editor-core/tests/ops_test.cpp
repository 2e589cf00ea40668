/*
 * Runs each editing operation on a small text and checks the text, the cursor and the returned
 * delta. Most checks come from a table: a row holds a starting text and cursor, an operation
 * wrapped to one common signature, and the expected outcome. One loop applies the operation, then
 * pushes its delta on an undo stack and steps back and forward, so a row also proves that the
 * delta alone can restore both states. The tests after the loop pin what the table leaves out: the
 * exact span a delta records, and the repair of invalid bytes.
 */
#include "text_editor_core/ops.hpp"
#include "text_editor_core/undo.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quorvel_widget_text_editor_core {
// Stands in the namespace of Pos because GoogleTest finds PrintTo by argument-dependent lookup; a
// failed comparison then prints a position as (1, 4).
void PrintTo(const Pos& p, std::ostream* os) { *os << "(" << p.line << ", " << p.col << ")"; }
}  // namespace quorvel_widget_text_editor_core

namespace {

using namespace quorvel_widget_text_editor_core;

using Op = std::function<std::optional<EditDelta>(Buffer&, Cursor&)>;

struct OpCase {
  const char* name;
  const char* text;
  Cursor start;
  Op op;
  // Expected outcome; `applies` false means the operation gives nothing.
  bool applies;
  // Read only when `applies` is true, as is `after`. Otherwise the loop compares with `text` and
  // `start`, so such rows may leave "" and {} here.
  const char* result;
  Cursor after;
};

// Sets no anchor, and a preferred column equal to the caret's; rows that need another combination
// spell out the Cursor.
Cursor caret(std::size_t line, std::size_t col) {
  return Cursor{.caret = Pos{line, col}, .preferred_col = col};
}
// The anchor may lie after the caret, as in a selection made backwards, or equal it, which is an
// empty selection and still differs from caret() by having an anchor.
Cursor sel(Pos anchor, Pos c) { return Cursor{.anchor = anchor, .caret = c, .preferred_col = c.col}; }

// Adapts operations that return a plain EditDelta to the optional that Op returns, so such rows
// must have `applies` true.
Op always(EditDelta (*f)(Buffer&, Cursor&)) {
  return [f](Buffer& b, Cursor& c) { return std::optional<EditDelta>(f(b, c)); };
}
Op type(std::string text) {
  return [text](Buffer& b, Cursor& c) { return std::optional<EditDelta>(replace_selection(b, c, text)); };
}
Op comment(std::string prefix) {
  return [prefix](Buffer& b, Cursor& c) { return toggle_line_comment(b, c, prefix); };
}
// With spaces the unit is `width` blanks; without, it is one tab whatever the width, so
// indent(false, 4) turns "ab" at column 1 into "a\tb".
Op indent(bool spaces, std::size_t width) {
  return [=](Buffer& b, Cursor& c) { return std::optional<EditDelta>(indent_or_insert_tab(b, c, spaces, width)); };
}
// Passes the optional through, since a dedent can find nothing to remove: a width of 0, or a tab
// when spaces are asked for.
Op outdent(bool spaces, std::size_t width) {
  return [=](Buffer& b, Cursor& c) { return dedent(b, c, spaces, width); };
}

const Op back = delete_backward;
const Op fwd = delete_forward;
const Op word_back = delete_word_backward;
const Op word_fwd = delete_word_forward;
const Op up = move_line_up;
const Op down = move_line_down;
const Op dup = always(duplicate_line);
const Op newline = always(insert_newline_auto_indent);

std::vector<OpCase> cases() {
  // Toggling a comment keeps the caret's column, cut to the new line's length: 8 becomes 5 on "
  // foo", while 2 stays 2 on "foo". A selection ending at column 0 leaves that last line out of
  // commenting, but a tab indents it too. In the last row the caret goes from 1 to 0 although its
  // own line loses nothing, because the correction is shared between the lines.
  return {
      {"type at caret", "ab", caret(0, 1), type("X\u00e9"), true, "aX\u00e9b", caret(0, 3)},
      {"type over selection", "hello", sel({0, 1}, {0, 4}), type("i"), true, "hio", caret(0, 2)},
      {"empty replace still a delta", "ab", caret(0, 1), type(""), true, "ab", caret(0, 1)},
      {"paste line feeds", "ab", caret(0, 2), type("x\ny"), true, "abx\ny", caret(1, 1)},
      {"backspace at 0", "ab", caret(0, 0), back, false, "ab", {}},
      {"backspace after CR LF takes the pair", "a\r\nb", caret(1, 0), back, true, "ab", caret(0, 1)},
      {"backspace after a lone CR", "a\rb", caret(1, 0), back, true, "ab", caret(0, 1)},
      {"backspace empty selection", "abc", sel({0, 2}, {0, 2}), back, true, "ac", caret(0, 1)},
      {"backspace selection", "abc", sel({0, 0}, {0, 2}), back, true, "c", caret(0, 0)},
      {"backspace clamps caret", "ab", caret(3, 9), back, true, "a", caret(0, 1)},
      {"delete at end", "ab", caret(0, 2), fwd, false, "ab", {}},
      {"delete keeps cursor", "abc", Cursor{.anchor = Pos{0, 1}, .caret = {0, 1}, .preferred_col = 7},
       fwd, true, "ac", Cursor{.anchor = Pos{0, 1}, .caret = {0, 1}, .preferred_col = 7}},
      {"delete selection", "abc", sel({0, 2}, {0, 0}), fwd, true, "c", caret(0, 0)},
      {"delete joins lines", "a\nb", caret(0, 1), fwd, true, "ab", caret(0, 1)},
      {"delete before CR LF takes the pair", "a\r\nb", caret(0, 1), fwd, true, "ab", caret(0, 1)},
      {"word back at column 0", "ab\ncd", caret(1, 0), word_back, false, "ab\ncd", {}},
      {"word back after word", "foo bar", caret(0, 7), word_back, true, "foo ", caret(0, 4)},
      {"word back after space", "foo bar", caret(0, 4), word_back, true, "bar", caret(0, 0)},
      {"word back selection", "foo bar", sel({0, 1}, {0, 5}), word_back, true, "far", caret(0, 1)},
      {"word forward at line end", "ab\ncd", caret(0, 2), word_fwd, false, "ab\ncd", {}},
      {"word forward at CR LF line end", "ab\r\ncd", caret(0, 2), word_fwd, false, "ab\r\ncd", {}},
      {"word forward at text end", "ab", caret(0, 2), word_fwd, false, "ab", {}},
      {"word forward", "foo bar", caret(0, 0), word_fwd, true, "bar", caret(0, 0)},
      {"word forward drops anchor", "foo bar", sel({0, 4}, {0, 4}), word_fwd, true, "foo ",
       Cursor{.caret = {0, 4}, .preferred_col = 4}},
      {"duplicate last line", "abc", caret(0, 2), dup, true, "abc\nabc", caret(1, 2)},
      {"duplicate with break", "ab\ncd", sel({0, 0}, {0, 1}), dup, true, "ab\nab\ncd", caret(1, 1)},
      {"duplicate empty text", "", caret(0, 0), dup, true, "\n", caret(1, 0)},
      {"line down", "a\nb", caret(0, 1), down, true, "b\na", caret(1, 1)},
      {"line down keeps a CR LF break whole", "a\r\nb", caret(0, 1), down, true, "b\r\na", caret(1, 1)},
      {"line down with breaks", "ab\ncd\nef", caret(0, 2), down, true, "cd\nab\nef", caret(1, 2)},
      {"line down on last line", "a\nb", caret(1, 0), down, false, "a\nb", {}},
      {"line up on first line", "a\nb", caret(0, 0), up, false, "a\nb", {}},
      {"line up", "abc\nd", sel({0, 0}, {1, 1}), up, true, "d\nabc", caret(0, 1)},
      {"comment", "foo", caret(0, 0), comment("//"), true, "// foo", caret(0, 0)},
      {"uncomment with space", "  // foo", caret(0, 8), comment("//"), true, "  foo", caret(0, 5)},
      {"uncomment without space", "//foo", caret(0, 2), comment("//"), true, "foo", caret(0, 2)},
      {"blank lines only", "  \n\t\n", sel({0, 0}, {1, 1}), comment("//"), false, "", {}},
      {"empty prefix", "foo", caret(0, 0), comment(""), false, "", {}},
      {"mixed region commented whole", "// a\nb\n\nc", sel({0, 0}, {3, 1}), comment("#"), true,
       "# // a\n# b\n\n# c", caret(3, 1)},
      {"selection ending at column 0 leaves line out", "a\nb\nc", sel({0, 0}, {2, 0}),
       comment("#"), true, "# a\n# b\nc", caret(2, 0)},
      {"uncomment region", "  # a\n\n#b\n", sel({0, 1}, {2, 2}), comment("#"), true, "  a\n\nb\n",
       caret(2, 1)},
      {"tab inserts unit", "ab", caret(0, 1), indent(false, 4), true, "a\tb", caret(0, 2)},
      {"tab replaces in-line selection", "abcd", sel({0, 1}, {0, 3}), indent(true, 2), true,
       "a  d", caret(0, 3)},
      {"tab indents lines", "ab\ncd\nef", sel({0, 1}, {2, 0}), indent(true, 2), true,
       "  ab\n  cd\n  ef", Cursor{.anchor = Pos{0, 3}, .caret = {2, 2}, .preferred_col = 2}},
      {"tab indents lines bottom up", "ab\ncd", sel({1, 2}, {0, 0}), indent(false, 4), true,
       "\tab\n\tcd", Cursor{.anchor = Pos{1, 3}, .caret = {0, 1}, .preferred_col = 1}},
      {"newline keeps indentation", "    foo", caret(0, 6), newline, true, "    fo\n    o",
       caret(1, 4)},
      {"newline inside indentation", "    foo", caret(0, 2), newline, true, "  \n      foo",
       caret(1, 4)},
      {"newline with tabs", "\t x", caret(0, 3), newline, true, "\t x\n\t ", caret(1, 2)},
      {"dedent spaces", "      x", caret(0, 7), outdent(true, 4), true, "  x", caret(0, 3)},
      {"dedent spaces stops at tab", "\tx", caret(0, 0), outdent(true, 4), false, "", {}},
      {"dedent tab", "\tx", caret(0, 2), outdent(false, 4), true, "x", caret(0, 1)},
      {"dedent width 0", "    x", caret(0, 0), outdent(true, 0), false, "", {}},
      {"dedent nothing", "x", caret(0, 1), outdent(false, 4), false, "", {}},
      {"dedent averages correction", "    a\nb", sel({0, 5}, {1, 1}), outdent(true, 4), true,
       "a\nb", Cursor{.anchor = Pos{0, 1}, .caret = {1, 0}, .preferred_col = 0}},
  };
}

TEST(Ops, ResultUndoAndRedo) {
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    Buffer b = Buffer::from_str(c.text);
    // A copy, as the operation writes to its cursor and the row's start is compared again after it
    // and after the undo.
    Cursor cur = c.start;
    std::optional<EditDelta> d = c.op(b, cur);
    if (!c.applies) {
      EXPECT_FALSE(d.has_value());
      // An operation that gives nothing must also leave the text and cursor as they were.
      EXPECT_EQ(b.text(), c.text);
      EXPECT_EQ(cur, c.start);
      continue;
    }
    // Fatal, because the delta is dereferenced below; a failure here ends the whole test, and
    // later rows do not run.
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(b.text(), c.result);
    EXPECT_EQ(cur.caret, c.after.caret);
    EXPECT_EQ(cur.anchor, c.after.anchor);
    EXPECT_EQ(cur.preferred_col, c.after.preferred_col);
    // The start is recorded as given, not clamped: the row starting at (3, 9) in a one-line text
    // must get that position back on undo.
    EXPECT_EQ(d->cursor_before, c.start);
    EXPECT_EQ(d->cursor_after, cur);

    UndoStack s;
    s.push(*d);
    ASSERT_TRUE(s.undo(b, cur));
    EXPECT_EQ(b.text(), c.text);
    EXPECT_EQ(cur, c.start);
    ASSERT_TRUE(s.redo(b, cur));
    EXPECT_EQ(b.text(), c.result);
    // Redo must bring back the whole cursor, anchor and preferred column included, from the delta.
    EXPECT_EQ(cur, d->cursor_after);
  }
}

TEST(Ops, DeltaShapes) {
  Buffer b = Buffer::from_str("    a\n    b\nc");
  Cursor c = caret(1, 5);
  auto one = dedent(b, c, true, 4);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->removed, "    ");
  EXPECT_EQ(one->inserted, "");
  // Only the four blanks are recorded, at offset 6, just past "    a" and its line feed.
  EXPECT_EQ(one->at, 6u);

  Cursor s = sel({0, 0}, {1, 1});
  auto many = dedent(b, s, true, 4);
  ASSERT_TRUE(many);
  EXPECT_EQ(many->removed, "    a\nb\n");
  EXPECT_EQ(many->inserted, "a\nb\n");
  EXPECT_EQ(many->at, 0u);

  Buffer l = Buffer::from_str("ab\ncd");
  Cursor d = caret(0, 0);
  auto moved = move_line_down(l, d);
  ASSERT_TRUE(moved);
  // Both lines are recorded as one replacement, so a single undo reverses the move.
  EXPECT_EQ(moved->removed, "ab\ncd");
  EXPECT_EQ(moved->inserted, "cd\nab");

  auto swap = swap_lines_text(Buffer::from_str("a\r\nb"), 0);
  ASSERT_TRUE(swap);
  EXPECT_EQ(swap->new_text, "b\r\na");
  EXPECT_FALSE(swap_lines_text(Buffer::from_str("a\nb"), 1));
  EXPECT_EQ(indent_str(true, 3), "   ");
  EXPECT_EQ(indent_str(false, 3), "\t");
}

TEST(Ops, PastedBytesAreMadeValid) {
  Buffer b = Buffer::from_str("ab");
  Cursor c = caret(0, 1);
  // The byte 0xFF cannot occur in UTF-8 and becomes U+FFFD. The delta must hold the repaired text,
  // not the pasted bytes, to match what the buffer contains. The caret moves from 1 to 4, as the
  // replacement counts as one column despite its three bytes.
  EditDelta d = replace_selection(b, c, "x\xFFy");
  EXPECT_EQ(d.inserted, "x\uFFFDy");
  EXPECT_EQ(b.text(), "ax\uFFFDyb");
  EXPECT_EQ(c.caret, (Pos{0, 4}));
}

}  // namespace
