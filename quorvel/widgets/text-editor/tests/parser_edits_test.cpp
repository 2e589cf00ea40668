#include "support.hpp"

#include <text_editor_core/clipboard.hpp>
#include <text_editor_core/ops.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quorvel_widget_text_editor::state;
using namespace quorvel_widget_text_editor::state::testing;
using quorvel_widget_text_editor_core::MemClipboard;

TEST(ParserEdits, ComputeInputEdit) {
  struct Case {
    const char* removed;
    const char* inserted;
    InputEdit expected;
  };
  // A change starting at byte 10, row 2, byte column 4.
  const Case cases[] = {
      {"", "ab", {10, 10, 12, {2, 4}, {2, 4}, {2, 6}}},
      {"é", "", {10, 12, 10, {2, 4}, {2, 6}, {2, 4}}},
      {"x\nyz", "\n\nq", {10, 14, 13, {2, 4}, {3, 2}, {4, 1}}},
      {"", "ab\n", {10, 10, 13, {2, 4}, {2, 4}, {3, 0}}},
  };
  for (const Case& c : cases) {
    EditDelta d{.removed = c.removed, .inserted = c.inserted};
    EXPECT_EQ(compute_input_edit(10, 2, 4, d), c.expected) << c.removed << " -> " << c.inserted;
  }
}

// An editor that has been highlighted in a parsed language, so its edits are queued.
EditorState parsed(std::string_view text, Cursor c) {
  EditorState s = editor(text, c);
  s.highlight_cache = HighlightCache{.language = quorvel_widget_text_editor_core::highlight::Language::Rust};
  return s;
}

TEST(ParserEdits, EveryChangeIsQueued) {
  MemClipboard clip("zz");
  struct Case {
    const char* name;
    Cursor start;
    KeyEvent key;
    InputEdit expected;
  };
  // "aé\nbc": line 1 starts at byte 4.
  const Case cases[] = {
      {"typing", caret(1, 1), typed("x"), {5, 5, 6, {1, 1}, {1, 1}, {1, 2}}},
      {"paste", caret(1, 0), typed("v", ctrl()), {4, 4, 6, {1, 0}, {1, 0}, {1, 2}}},
      {"cut", selection({0, 1}, {1, 1}), typed("x", ctrl()), {1, 5, 1, {0, 1}, {1, 1}, {0, 1}}},
      {"pair", caret(0, 2), typed("("), {3, 3, 5, {0, 3}, {0, 3}, {0, 5}}},
      {"newline", caret(0, 1), named(NamedKey::Enter), {1, 1, 2, {0, 1}, {0, 1}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState s = parsed("aé\nbc", c.start);
    ASSERT_EQ(s.apply_key_with_clipboard(c.key, clip), KeyOutcome::Changed);
    ASSERT_EQ(s.pending_edits.size(), 1u);
    EXPECT_EQ(s.pending_edits[0], c.expected);
  }
}

// The parser counts rows at LF only; the buffer's lines also end at CR, VT, FF, NEL, U+2028 and
// U+2029. The edit's rows and columns are the parser's, also once such a break is typed or
// pasted into a text that had none.
TEST(ParserEdits, RowsCountLineFeedsOnly) {
  struct Case {
    const char* name;
    const char* text;
    Cursor start;
    InputEdit expected;
  };
  // Typing "x"; the text's lines are a, b, c, d.
  const Case cases[] = {
      {"after U+2028 and CR", "a\xE2\x80\xA8" "b\rc\nd", caret(3, 0), {8, 8, 9, {1, 0}, {1, 0}, {1, 1}}},
      {"before the LF", "a\xE2\x80\xA8" "b\rc\nd", caret(2, 1), {7, 7, 8, {0, 7}, {0, 7}, {0, 8}}},
      {"after VT, FF and NEL", "a\vb\fc\xC2\x85" "d", caret(3, 0), {7, 7, 8, {0, 7}, {0, 7}, {0, 8}}},
      {"after CR LF", "a\r\nb", caret(1, 0), {3, 3, 4, {1, 0}, {1, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState s = parsed(c.text, c.start);
    ASSERT_EQ(s.apply_key(typed("x")), KeyOutcome::Changed);
    ASSERT_EQ(s.pending_edits.size(), 1u);
    EXPECT_EQ(s.pending_edits[0], c.expected);
  }
  // A line separator typed into a text of LFs: later edits still count LFs only.
  EditorState s = parsed("ab\ncd", caret(0, 1));
  ASSERT_EQ(s.apply_key(typed("\xE2\x80\xA8")), KeyOutcome::Changed);
  s.cursor = caret(2, 1);  // "cd", after the c
  ASSERT_EQ(s.apply_key(typed("x")), KeyOutcome::Changed);
  ASSERT_EQ(s.pending_edits.size(), 2u);
  EXPECT_EQ(s.pending_edits[1], (InputEdit{7, 7, 8, {1, 1}, {1, 1}, {1, 2}}));
}

// The parser's row and byte column of a byte offset: rows end at LF alone.
InputPoint lf_point(std::string_view text, std::size_t byte) {
  InputPoint p;
  for (std::size_t i = 0; i < byte; ++i) {
    if (text[i] == '\n') {
      p = InputPoint{.row = p.row + 1, .column = 0};
    } else {
      ++p.column;
    }
  }
  return p;
}

// In a text of LF and CR LF breaks, a change that parts a CR from its LF (or writes one beside it) is
// told to the parser in the parser's own rows, read from the text before the change, not from
// the editor's lines after it, where the CR left alone has become a break.
TEST(ParserEdits, ChangesAtACrLfPairUseTheParsersRows) {
  const std::string text = "fn a() {}\r\nfn b() {}\r\n";
  struct Case {
    const char* name;
    std::function<void(EditorState&)> change;
    InputEdit expected;
  };
  const std::vector<Case> cases = {
      {"Backspace after the pair", [](EditorState& s) { (void)s.apply_key(named(NamedKey::Backspace)); },
       {9, 11, 9, {0, 9}, {1, 0}, {0, 9}}},
      {"Delete before the pair", [](EditorState& s) {
         s.cursor = caret(0, 9);
         (void)s.apply_key(named(NamedKey::Delete));
       },
       {9, 11, 9, {0, 9}, {1, 0}, {0, 9}}},
      {"the LF replaced", [](EditorState& s) {
         s.cursor = caret(0, 0);
         ASSERT_TRUE(s.reemplazar_siguiente({.text = "\n", .case_sensitive = true}, "x"));
       },
       {10, 11, 11, {0, 10}, {1, 0}, {0, 11}}},
      // The pasted CR stays a lone CR: the LF after it gains a CR of its own.
      {"a CR pasted before a LF", [](EditorState& s) {
         s.cursor = caret(0, 0);
         ASSERT_TRUE(s.reemplazar_siguiente({.text = "\r", .case_sensitive = true}, ""));
         s.pending_edits.clear();
         s.cursor = caret(0, 9);
         MemClipboard clip("\r");
         (void)s.apply_key_with_clipboard(typed("v", ctrl()), clip);
       },
       {9, 9, 11, {0, 9}, {0, 9}, {0, 11}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState s = parsed(text, caret(1, 0));
    c.change(s);
    ASSERT_EQ(s.pending_edits.size(), 1u);
    EXPECT_EQ(s.pending_edits[0], c.expected);
    // The next change is counted in the parser's rows too.
    const std::string now = s.text();
    s.cursor = caret(s.line_count() - 1, 0);
    ASSERT_EQ(s.apply_key(typed("y")), KeyOutcome::Changed);
    ASSERT_EQ(s.pending_edits.size(), 2u);
    const InputPoint at = lf_point(now, now.size());
    EXPECT_EQ(s.pending_edits[1].start_point, at) << "in \"" << now << '"';
  }
}

TEST(ParserEdits, UndoQueuesTheInverseAndRedoTheChange) {
  EditorState s = parsed("ab", caret(0, 2));
  ASSERT_EQ(s.apply_key(typed("c")), KeyOutcome::Changed);
  ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
  ASSERT_EQ(s.apply_key(typed("y", ctrl())), KeyOutcome::Changed);
  ASSERT_EQ(s.pending_edits.size(), 3u);
  EXPECT_EQ(s.pending_edits[1], (InputEdit{2, 3, 2, {0, 2}, {0, 3}, {0, 2}}));
  EXPECT_EQ(s.pending_edits[2], s.pending_edits[0]);
}

TEST(ParserEdits, RecordedEditsAndWholeTextReplacement) {
  EditorState s = parsed("abc", caret(0, 0));
  Cursor c = s.cursor;
  std::uint64_t rev = s.revision;
  EditDelta d = quorvel_widget_text_editor_core::replace_selection(s.buffer, c, "xy");
  s.registrar_edicion(d);
  EXPECT_EQ(s.revision, rev + 1);
  EXPECT_EQ(s.undo.undo_entries().size(), 1u);
  ASSERT_EQ(s.pending_edits.size(), 1u);
  s.set_text("new");
  EXPECT_TRUE(s.pending_edits.empty());
}

TEST(ParserEdits, PlainTextQueuesNothing) {
  EditorState s = editor("ab", caret(0, 2));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(s.apply_key(typed("c")), KeyOutcome::Changed);
  EXPECT_TRUE(s.pending_edits.empty());
}

}  // namespace
