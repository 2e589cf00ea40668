/*
 * Checks the undo history of the text editor core. Some tests make real edits: `replace_selection`
 * changes a buffer and moves its cursor, and the delta it returns is handed to an `UndoStack`.
 * Others push hand-built deltas with no buffer, to look at the stack's entries alone. Undo and
 * redo then replay deltas on the same buffer and cursor, so edits must be recorded in the order
 * they were made. The tests cover when two deltas merge, how joined entries form one step, what
 * the limit drops and when redo is emptied.
 */
#include "text_editor_core/ops.hpp"
#include "text_editor_core/undo.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using quorvel_widget_text_editor_core::Buffer;
using quorvel_widget_text_editor_core::Coalesce;
using quorvel_widget_text_editor_core::Cursor;
using quorvel_widget_text_editor_core::EditDelta;
using quorvel_widget_text_editor_core::Pos;
using quorvel_widget_text_editor_core::UndoStack;

// Types each text at the cursor and records it as the editor does for plain typing.
void type(Buffer& b, Cursor& c, UndoStack& s, const std::vector<std::string>& keys) {
  for (const auto& k : keys) s.push_coalesce(quorvel_widget_text_editor_core::replace_selection(b, c, k), Coalesce::Yes);
}

TEST(Undo, TypingMergesIntoOneStep) {
  Buffer b = Buffer::from_str("xy");
  Cursor c{.caret = Pos{0, 1}, .preferred_col = 1};
  UndoStack s;
  type(b, c, s, {"a", "b", " ", "\u00e9", "."});
  // Stops the test here on failure, because the next line indexes the first entry.
  ASSERT_EQ(s.undo_entries().size(), 1u);
  EXPECT_EQ(s.undo_entries()[0].inserted, "ab \u00e9.");
  EXPECT_EQ(b.text(), "xab \u00e9.y");
  EXPECT_TRUE(s.undo(b, c));
  EXPECT_EQ(b.text(), "xy");
  EXPECT_EQ(c.caret, (Pos{0, 1}));
  EXPECT_TRUE(s.redo(b, c));
  EXPECT_EQ(b.text(), "xab \u00e9.y");
  EXPECT_EQ(c.caret, (Pos{0, 6}));
}

// `last` is already on the stack when `next` is offered with `coalesce`; `merged` says whether one
// entry or two must remain.
struct MergeCase {
  const char* name;
  EditDelta last;
  EditDelta next;
  Coalesce coalesce;
  bool merged;
};

// A pure insertion: nothing removed, both cursors left at their defaults, `at` counted in
// characters.
EditDelta ins(std::size_t at, std::string text) { return EditDelta{.inserted = std::move(text), .at = at}; }

TEST(Undo, MergeRule) {
  // A merge needs `next` to start where `last` ended: "ab" at 3 ends at 5, so an insertion at 5
  // joins it and one at 9 does not. A break anywhere in `next` prevents the merge, but in `last`
  // only one at its very end does: "\n  " at 3 ends in a space, so the insertion at 6 still
  // merges.
  std::vector<MergeCase> cases = {
      {"continuing insertion", ins(3, "ab"), ins(5, "c"), Coalesce::Yes, true},
      {"counted in characters", ins(0, "\u00f1\u00f1"), ins(2, "c"), Coalesce::Yes, true},
      {"not asked to merge", ins(3, "ab"), ins(5, "c"), Coalesce::No, false},
      {"line feed typed", ins(3, "\n"), ins(4, "c"), Coalesce::Yes, false},
      {"line feed in next", ins(3, "a"), ins(4, "b\nc"), Coalesce::Yes, false},
      {"indenting newline ends with space", ins(3, "\n  "), ins(6, "c"), Coalesce::Yes, true},
      {"caret moved away", ins(3, "ab"), ins(9, "c"), Coalesce::Yes, false},
      {"last removed text",
       EditDelta{.removed = "z", .inserted = "a", .at = 3}, ins(4, "c"), Coalesce::Yes, false},
      {"next removes text", ins(3, "a"), EditDelta{.removed = "q", .inserted = "b", .at = 4},
       Coalesce::Yes, false},
      {"next is empty", ins(3, "a"), ins(4, ""), Coalesce::Yes, false},
  };
  // A line break of any kind ends a step as a line feed does (a paste that ends in one included).
  for (const char* brk : {"\r", "\r\n", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
    const std::string text = std::string("a") + brk;
    // The length of `text` in characters, 3 for CR LF and 2 for the others, so that `3 + n` is
    // exactly where it ends and only the break can prevent the merge.
    const std::size_t n = text == "a\r\n" ? 3 : 2;
    cases.push_back({"ends in a break", ins(3, text), ins(3 + n, "c"), Coalesce::Yes, false});
    cases.push_back({"break in next", ins(3, "a"), ins(4, "b" + text), Coalesce::Yes, false});
  }
  for (const auto& c : cases) {
    // The break cases share two names, so the inserted text is traced too, to tell which one
    // failed.
    SCOPED_TRACE(std::string(c.name) + " " + ::testing::PrintToString(c.last.inserted + c.next.inserted));
    UndoStack s;
    s.push(c.last);
    s.push_coalesce(c.next, c.coalesce);
    EXPECT_EQ(s.undo_entries().size(), c.merged ? 1u : 2u);
    if (c.merged) {
      EXPECT_EQ(s.undo_entries()[0].inserted, c.last.inserted + c.next.inserted);
    }
  }
}

// A merged entry must span both edits: undo goes back to the caret before "a", redo goes on to the
// caret after "b", and the offset stays that of the first.
TEST(Undo, MergeKeepsFirstCursorAndTakesLastAfter) {
  UndoStack s;
  EditDelta a = ins(0, "a");
  a.cursor_before.caret = Pos{0, 0};
  a.cursor_after.caret = Pos{0, 1};
  EditDelta b = ins(1, "b");
  b.cursor_before.caret = Pos{0, 1};
  b.cursor_after.caret = Pos{0, 2};
  s.push(a);
  s.push_coalesce(b, Coalesce::Yes);
  EXPECT_EQ(s.undo_entries()[0].cursor_before.caret, (Pos{0, 0}));
  EXPECT_EQ(s.undo_entries()[0].cursor_after.caret, (Pos{0, 2}));
  EXPECT_EQ(s.undo_entries()[0].at, 0u);
}

TEST(Undo, PushAndMergeEmptyRedo) {
  Buffer b;
  Cursor c;
  UndoStack s;
  type(b, c, s, {"a"});
  // `push` keeps the line feed an entry of its own, so the undo below moves it alone to the redo
  // side and leaves "a" on top to be merged into.
  s.push(quorvel_widget_text_editor_core::replace_selection(b, c, "\n"));
  ASSERT_TRUE(s.undo(b, c));
  ASSERT_EQ(s.redo_entries().size(), 1u);
  type(b, c, s, {"b"});  // merges into "a"
  EXPECT_EQ(s.undo_entries().size(), 1u);
  EXPECT_FALSE(s.redo(b, c));
  // Fills the redo side again, this time to show that a plain `push` empties it as the merge did.
  ASSERT_TRUE(s.undo(b, c));
  s.push(quorvel_widget_text_editor_core::replace_selection(b, c, "z"));
  EXPECT_FALSE(s.redo(b, c));
}

TEST(Undo, LimitDropsOldest) {
  UndoStack s;
  EXPECT_EQ(s.limit(), 256u);
  // Each insertion continues the one before, yet `push` never merges, so 257 entries meet a limit
  // of 256 and the one at offset 0 goes.
  for (std::size_t i = 0; i < 257; ++i) s.push(ins(i, "x"));
  ASSERT_EQ(s.undo_entries().size(), 256u);
  EXPECT_EQ(s.undo_entries().front().at, 1u);

  // With a capacity of zero nothing is recorded, whether pushed or offered for merging.
  UndoStack none = UndoStack::with_capacity(0);
  none.push(ins(0, "x"));
  none.push_coalesce(ins(1, "y"), Coalesce::Yes);
  EXPECT_TRUE(none.undo_entries().empty());

  UndoStack three = UndoStack::with_capacity(3);
  for (std::size_t i = 0; i < 5; ++i) three.push(ins(i, "x"));
  EXPECT_EQ(three.undo_entries().size(), 3u);
  EXPECT_EQ(three.undo_entries().front().at, 2u);
}

// One key at `lines` cursors, one at the start of each line, recorded as the editor's
// multi-cursor loop records it: the last line first, the other cursors joined to its step.
void key_at_every_line(Buffer& b, UndoStack& s, std::size_t lines, const std::string& key) {
  // Counts down without the unsigned index wrapping, and does nothing for zero lines. Going from
  // the last line up, an edit moves no position still to be typed at.
  for (std::size_t i = lines; i-- > 0;) {
    Cursor c{.caret = Pos{i, 0}};
    EditDelta d = quorvel_widget_text_editor_core::replace_selection(b, c, key);
    // `Coalesce::No` opens a new step even where the key could continue the typing before it.
    if (i + 1 == lines) {
      s.push_coalesce(std::move(d), Coalesce::No);
    } else {
      s.push_joined(std::move(d));
    }
  }
}

std::string lines_of(std::size_t n, const std::string& line) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += line + "\n";
  return text;
}

// A key typed at more cursors than the limit counts is still one step: one undo reverts every
// cursor's edit, one redo repeats them all, and the step typed before it stays beneath.
TEST(Undo, OneKeyAtManyCursorsIsUndoneWhole) {
  // Counts well below, at, just above and well above the default limit of 256.
  for (const std::size_t cursors : {2u, 256u, 257u, 400u}) {
    SCOPED_TRACE(::testing::Message() << cursors << " cursors");
    const std::string start = lines_of(cursors, "ab");
    Buffer b = Buffer::from_str(start);
    Cursor c{.caret = Pos{0, 2}, .preferred_col = 2};
    UndoStack s;
    type(b, c, s, {"q"});
    const std::string before = b.text();
    key_at_every_line(b, s, cursors, "x");
    const std::string after = b.text();
    ASSERT_EQ(after, "xabq\n" + lines_of(cursors - 1, "xab"));
    ASSERT_TRUE(s.undo(b, c));
    EXPECT_EQ(b.text(), before);
    ASSERT_TRUE(s.redo(b, c));
    EXPECT_EQ(b.text(), after);
    EXPECT_FALSE(s.redo(b, c));
    ASSERT_TRUE(s.undo(b, c));
    // The second undo takes back the "q", which shows that the many entries above did not push it
    // out.
    ASSERT_TRUE(s.undo(b, c));
    EXPECT_EQ(b.text(), start);
    EXPECT_FALSE(s.undo(b, c));
  }
}

// The limit counts steps, however many entries each holds, and drops the oldest whole.
TEST(Undo, TheLimitDropsTheOldestStepsWhole) {
  Buffer b = Buffer::from_str(lines_of(4, "ab"));
  Cursor c;
  UndoStack s = UndoStack::with_capacity(3);
  struct Step {
    std::size_t cursors;
    const char* key;
  };
  const Step steps[] = {{4, "1"}, {1, "2"}, {2, "3"}, {4, "4"}, {1, "5"}};
  // `texts[k]` is the text after k steps, with the starting text at 0.
  std::vector<std::string> texts{b.text()};
  for (const Step& step : steps) {
    key_at_every_line(b, s, step.cursors, step.key);
    texts.push_back(b.text());
  }
  // Of the five steps the last three stay, with 2, 4 and 1 entries: seven in all, more than the
  // limit of three.
  EXPECT_EQ(s.undo_entries().size(), 2u + 4u + 1u);
  for (std::size_t undone = 1; undone <= 3; ++undone) {
    ASSERT_TRUE(s.undo(b, c));
    EXPECT_EQ(b.text(), texts[texts.size() - 1 - undone]) << undone << " undone";
  }
  EXPECT_FALSE(s.undo(b, c));
  while (s.redo(b, c)) {
  }
  EXPECT_EQ(b.text(), texts.back());
}

TEST(Undo, EmptyStackAndClear) {
  Buffer b = Buffer::from_str("t");
  Cursor c;
  UndoStack s;
  EXPECT_FALSE(s.undo(b, c));
  EXPECT_FALSE(s.redo(b, c));
  s.push(quorvel_widget_text_editor_core::replace_selection(b, c, "x"));
  // Leaves the entry on the redo side, so that `clear` has something to drop there; the buffer
  // itself must stay as it is.
  ASSERT_TRUE(s.undo(b, c));
  s.clear();
  EXPECT_TRUE(s.undo_entries().empty());
  EXPECT_TRUE(s.redo_entries().empty());
  EXPECT_EQ(b.text(), "t");
}

// A delta replayed on a text that changed behind the history's back clamps its offsets.
TEST(Undo, DeltaClampsOnChangedText) {
  EditDelta d{.removed = "abcdef", .inserted = "X", .at = 2};
  Buffer b = Buffer::from_str("abc");
  Cursor c;
  // Six characters are to be removed from offset 2 but only "c" is there, so the removal stops at
  // the end of the text. It goes by length, without matching the content.
  d.apply(b, c);
  EXPECT_EQ(b.text(), "abX");
  // Takes out the one character "X" and puts all of `removed` back, so the result is longer than
  // the original "abc".
  d.undo(b, c);
  EXPECT_EQ(b.text(), "ababcdef");
  // Offset 50 lies past the eight characters of the text, so the insertion lands at its end.
  EditDelta far{.inserted = "Q", .at = 50};
  far.apply(b, c);
  EXPECT_EQ(b.text(), "ababcdefQ");
}

}  // namespace
