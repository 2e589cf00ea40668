/*
 * Drives an EditorState directly, with no window or event loop, and checks the caret, selection,
 * text and revision left after each call. Text positions are zero-based line and column pairs, and
 * every test builds its own state, so nothing carries over between tests. Time is passed in as a
 * value: click tests add offsets to a default Instant instead of waiting. Key and input method
 * calls also return a KeyOutcome, and the tests check it together with the text because a call may
 * be accepted without changing the buffer.
 */
#include "support.hpp"

#include <text_editor_core/clipboard.hpp>

#include <gtest/gtest.h>

namespace {

using namespace quorvel_widget_text_editor::state;
using namespace quorvel_widget_text_editor::state::testing;
using namespace std::chrono_literals;
namespace ime = quorvel_entrada::ime;

TEST(EditorStateText, SetText) {
  EditorState s;
  EXPECT_EQ(s.options, EditorOptions{});
  s.set_text("");
  EXPECT_EQ(s.cursor.caret, (Pos{0, 0}));
  s.add_cursor_at(0, 0);  // the primary's place: nothing
  EXPECT_TRUE(s.extra_cursors.empty());

  s.set_text("ab\ncd");
  s.add_cursor_at(0, 1);
  std::uint64_t rev = s.revision;
  s.set_text("xy\nzw");
  EXPECT_EQ(s.revision, rev + 1);
  EXPECT_EQ(s.cursor, caret(1, 2));
  EXPECT_EQ(s.extra_cursors.size(), 1u);  // kept
  EXPECT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Ignored);
}

TEST(EditorStateText, SelectionQueries) {
  EditorState s;
  // With an empty buffer there is nothing to span, so the query gives nullopt and not an empty
  // string.
  s.select_all();
  EXPECT_FALSE(s.has_selection());
  EXPECT_EQ(s.selected_text(), std::nullopt);

  s = editor("ab\ncd");
  s.add_cursor_at(1, 0);
  s.select_all();
  EXPECT_TRUE(s.extra_cursors.empty());
  EXPECT_EQ(s.selected_text(), std::optional<std::string>("ab\ncd"));
  EXPECT_EQ(s.cursor.preferred_col, 2u);
  EXPECT_EQ(s.linea_o_nada(1), std::optional<std::string>("cd"));
  EXPECT_EQ(s.linea_o_nada(2), std::nullopt);
}

TEST(EditorStateText, CursorsAreClampedAndDeduplicated) {
  EditorState s = editor("ab\ncd", caret(0, 0));
  s.add_cursor_at(99, 99);
  ASSERT_EQ(s.extra_cursors.size(), 1u);
  EXPECT_EQ(s.extra_cursors[0], caret(1, 2));
  s.add_cursor_at(1, 5);  // clamps onto the same caret
  EXPECT_EQ(s.extra_cursors.size(), 1u);

  // Duplicates are judged by caret position, not by the whole cursor: the selection's caret is
  // also at (0, 1), so it goes although its anchor differs, and the first one listed stays. The
  // last entry goes because the primary already sits at (0, 0).
  s.extra_cursors = {caret(0, 1), selection({0, 0}, {0, 1}), caret(0, 0)};
  s.dedupe_cursors();
  ASSERT_EQ(s.extra_cursors.size(), 1u);
  EXPECT_EQ(s.extra_cursors[0], caret(0, 1));
  EXPECT_EQ(s.all_cursors().size(), 2u);
}

TEST(GuardLines, Snapping) {
  EditorState s = editor("l0\nl1\nl2\nl3\nl4");
  s.set_guard_lines({5, 1, 5, 3});
  EXPECT_EQ(s.guard_lines, (std::vector<std::size_t>{1, 3, 5}));
  EXPECT_TRUE(s.is_guard_line(3));
  EXPECT_FALSE(s.is_guard_line(2));

  struct Case {
    std::vector<std::size_t> guards;
    Cursor start;
    int direction;
    Pos expected;
  };
  const Case cases[] = {
      {{2, 3}, caret(2, 1), 1, {4, 1}},
      {{2, 3}, caret(3, 1), -1, {1, 1}},
      {{3, 4}, caret(4, 1), 1, {2, 1}},   // nothing below: back up
      {{0, 1, 2, 3, 4}, caret(2, 1), 1, {2, 1}},  // everything guarded
      {{2}, caret(9, 0), 0, {9, 0}},      // past the end counts as the last line, which is free
      {{2}, Cursor{.caret = {2, 1}, .preferred_col = 9}, 0, {3, 2}},
  };
  for (const Case& c : cases) {
    Cursor cur = c.start;
    snap_cursor_off_guard(cur, s.buffer, c.guards, c.direction);
    EXPECT_EQ(cur.caret, c.expected);
  }
}

TEST(GuardLines, SetCaretAvoidsThem) {
  EditorState s = editor("l0\nl1\nl2");
  s.set_guard_lines({0});
  s.set_caret_at(0, 1);
  EXPECT_EQ(s.cursor.caret, (Pos{1, 1}));
  // Guards belong to the text they were set for, so set_text drops them, whereas extra cursors
  // survive it.
  s.set_text("x");
  EXPECT_TRUE(s.guard_lines.empty());
}

// One press, with its time as an offset from the case's start and the click count expected right
// after it.
struct Press {
  std::size_t line;
  std::size_t col;
  std::chrono::milliseconds at;
  std::uint32_t count;
};

TEST(Clicks, MultiClickSequences) {
  const char* text = "one two three\n\nfour";
  struct Case {
    const char* name;
    std::vector<Press> presses;
  };
  // The time limit runs from the previous press, not the first: in the first case the third press
  // comes 600 ms after the first but only 300 ms after the second, so it counts as 3. One column
  // of drift is tolerated. The fourth press is close enough in time and place, yet goes back to 1
  // because the sequence ends at three.
  const Case cases[] = {
      {"caret, word, paragraph, caret", {{0, 4, 0ms, 1}, {0, 5, 300ms, 2}, {0, 5, 600ms, 3}, {0, 6, 900ms, 1}}},
      {"exactly 450 ms continues", {{0, 4, 0ms, 1}, {0, 4, 450ms, 2}}},
      {"451 ms starts again", {{0, 4, 0ms, 1}, {0, 4, 451ms, 1}}},
      {"another line starts again", {{0, 4, 0ms, 1}, {2, 4, 100ms, 1}}},
      {"two columns away starts again", {{0, 4, 0ms, 1}, {0, 6, 100ms, 1}}},
      {"a press before the previous one counts as no time", {{0, 4, 500ms, 1}, {0, 4, 100ms, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState s = editor(text);
    Instant base{};
    for (const Press& p : c.presses) {
      s.register_click_at(p.line, p.col, base + p.at);
      EXPECT_EQ(s.click_count, p.count);
    }
  }
}

TEST(Clicks, WhatEachCountSelects) {
  EditorState s = editor("one two three\nnext\n\nfour");
  Instant t{};
  s.drag.active = 1;
  s.register_click_at(0, 4, t);
  EXPECT_EQ(s.cursor, caret(0, 4));
  EXPECT_EQ(s.drag.active, 0u);
  s.register_click_at(0, 5, t + 300ms);
  EXPECT_EQ(s.selected_text(), std::optional<std::string>("two"));
  s.register_click_at(0, 5, t + 600ms);
  EXPECT_EQ(s.selected_text(), std::optional<std::string>("one two three\nnext"));

  EditorState m = editor("one two", {}, single_line());
  // In a masked field a double click takes the whole text, where an unmasked one would stop at
  // "one".
  m.masked = true;
  m.register_click_at(0, 1, t);
  m.register_click_at(0, 1, t + 100ms);
  EXPECT_EQ(m.selected_text(), std::optional<std::string>("one two"));
}

TEST(Clicks, ExtendSelection) {
  EditorState s = editor("abc\nde", caret(0, 1));
  s.extend_selection_to(7, 7);
  EXPECT_EQ(s.cursor, selection({0, 1}, {1, 2}));
  // The anchor stays at (0, 1) when the caret crosses to its other side, so a selection may run
  // backwards.
  s.extend_selection_to(0, 0);
  EXPECT_EQ(s.cursor.anchor, (Pos{0, 1}));
  EXPECT_EQ(s.cursor.caret, (Pos{0, 0}));
}

// Positions past a line's end, from the pointer or from a caller, are clamped before the CR of
// a CR LF pair; a double click on the blanks before it selects them and not the CR.
TEST(Clicks, NeverBetweenCrAndLf) {
  Instant t{};
  EditorState s = editor("ab  \r\ncd");
  s.set_caret_at(0, 5);
  EXPECT_EQ(s.cursor, caret(0, 4));
  s.register_click_at(0, 9, t);
  EXPECT_EQ(s.cursor, caret(0, 4));
  // A full second after the previous press, this one starts a new sequence, so the press 100 ms
  // later is the double click.
  s.register_click_at(0, 3, t + 1000ms);
  s.register_click_at(0, 3, t + 1100ms);
  EXPECT_EQ(s.cursor, selection({0, 2}, {0, 4}));
  s.cursor = caret(1, 1);
  s.extend_selection_to(0, 5);
  EXPECT_EQ(s.cursor, selection({1, 1}, {0, 4}));
  s.cursor = caret(1, 1);
  s.add_cursor_at(0, 5);
  ASSERT_EQ(s.extra_cursors.size(), 1u);
  EXPECT_EQ(s.extra_cursors[0].caret, (Pos{0, 4}));
}

TEST(InputMethod, Composition) {
  EditorState s = editor("ab", caret(0, 1));
  s.add_cursor_at(0, 2);
  EXPECT_EQ(s.apply_ime_event(ime::Enabled{}), KeyOutcome::Ignored);
  EXPECT_EQ(s.apply_ime_event(ime::Disabled{}), KeyOutcome::Ignored);
  EXPECT_EQ(s.apply_ime_event(ime::Preedit{"ka", std::pair<std::size_t, std::size_t>{1, 2}}),
            KeyOutcome::Handled);
  ASSERT_TRUE(s.preedit);
  EXPECT_EQ(s.preedit->cursor, (std::pair<std::size_t, std::size_t>{1, 2}));
  EXPECT_EQ(s.text(), "ab");  // shown, not inserted
  EXPECT_EQ(s.apply_ime_event(ime::Preedit{"か", std::nullopt}), KeyOutcome::Handled);
  std::uint64_t rev = s.revision;
  // A commit inserts at every cursor, carets 1 and 2 of "ab" here, but counts as a single
  // revision. It also ends the composition.
  EXPECT_EQ(s.apply_ime_event(ime::Commit{"か"}), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "aかbか");
  EXPECT_EQ(s.revision, rev + 1);
  EXPECT_FALSE(s.preedit);

  EXPECT_EQ(s.apply_ime_event(ime::Preedit{"x", std::nullopt}), KeyOutcome::Handled);
  // An empty commit or preedit is Handled only while a composition is showing, since it then has
  // something to clear. Repeated, it finds nothing and is Ignored.
  EXPECT_EQ(s.apply_ime_event(ime::Commit{""}), KeyOutcome::Handled);
  EXPECT_EQ(s.apply_ime_event(ime::Commit{""}), KeyOutcome::Ignored);
  EXPECT_EQ(s.apply_ime_event(ime::Preedit{"x", std::nullopt}), KeyOutcome::Handled);
  EXPECT_EQ(s.apply_ime_event(ime::Preedit{"", std::nullopt}), KeyOutcome::Handled);
  EXPECT_EQ(s.apply_ime_event(ime::Preedit{"", std::nullopt}), KeyOutcome::Ignored);
  EXPECT_EQ(s.text(), "aかbか");
}

TEST(InputMethod, CommitsDoNotMergeAndMultiLineKeepsThemWhole) {
  EditorState s = editor("", caret(0, 0));
  ASSERT_EQ(s.apply_ime_event(ime::Commit{"a"}), KeyOutcome::Changed);
  ASSERT_EQ(s.apply_ime_event(ime::Commit{"b\n("}), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "ab\n(");  // no pairing, line feed kept
  // Each commit gets its own undo entry, even though the second continues right where the first
  // ended.
  EXPECT_EQ(s.undo.undo_entries().size(), 2u);
}

TEST(InputMethod, BadTextIsRefused) {
  EditorState s = editor("ab", caret(0, 1));
  ASSERT_EQ(s.apply_ime_event(ime::Preedit{"x", std::nullopt}), KeyOutcome::Handled);
  // A lead byte with no continuation, then an encoded surrogate: neither is valid UTF-8. Both are
  // refused before any state changes, so the earlier preedit "x" survives.
  EXPECT_EQ(s.apply_ime_event(ime::Preedit{"\xc3", std::nullopt}), KeyOutcome::Ignored);
  EXPECT_EQ(s.apply_ime_event(ime::Commit{"\xed\xa0\x80"}), KeyOutcome::Ignored);
  EXPECT_EQ(s.text(), "ab");
  ASSERT_TRUE(s.preedit);
  EXPECT_EQ(s.preedit->text, "x");
}

TEST(InputMethod, SingleLineCommits) {
  EditorState s = editor("ab", caret(0, 1), single_line());
  // A single-line field must not receive line breaks: the line feed after x becomes a space, the
  // three characters between y and z come out as two spaces, and the two after z as one.
  ASSERT_EQ(s.apply_ime_event(ime::Commit{"x\ny\r\u2029\tz\x01\u0085"}), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "ax y  z b");
  // Nothing is left of a commit made only of control characters, so it is Ignored and the text
  // stays as it was.
  EXPECT_EQ(s.apply_ime_event(ime::Commit{"\x01\x1b"}), KeyOutcome::Ignored);
  EXPECT_EQ(s.text(), "ax y  z b");
}

}  // namespace
