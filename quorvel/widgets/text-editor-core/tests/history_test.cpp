/*
 * Drives the editing operations with random text and cursors, records the deltas they return in an
 * undo history, then walks that history to both ends. Operations, undo and redo all work on the
 * same Buffer and Cursor, so a delta that describes its edit wrongly can surface as a text
 * mismatch.
 */
#include "text_editor_core/ops.hpp"
#include "text_editor_core/undo.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace quorvel_widget_text_editor_core;

// Random runs of every editing operation from random cursors: undoing the whole history must
// give back the first text, and redoing it the last, whatever the deltas looked like.
TEST(History, UndoAllAndRedoAllUnderRandomOperations) {
  const std::vector<std::string> pieces = {"a",  "foo", " ",  "\t", "\n", "\r\n", "\r",
                                           "//", "(",   ")",  "_",  "\u00f1", "\u2028", "    "};
  std::mt19937 rng(7);
  // Both bounds are inclusive: pick(1) is a coin toss, and an index into pieces needs size() - 1.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };

  for (int run = 0; run < 20; ++run) {
    std::string start;
    for (int i = 0; i < 40; ++i) start += pieces[pick(pieces.size() - 1)];
    Buffer b = Buffer::from_str(start);
    // A run pushes at most 60 deltas, far below 1000; losing the oldest would keep undo from
    // getting back to start.
    UndoStack history = UndoStack::with_capacity(1000);
    Cursor c;
    for (int step = 0; step < 60; ++step) {
      std::size_t lines = b.len_lines();
      c.caret = Pos{pick(lines), pick(8)};
      c.anchor = pick(2) == 0 ? std::optional<Pos>(Pos{pick(lines), pick(8)}) : std::nullopt;
      std::optional<EditDelta> d;
      // pick(12) yields 0 to 12, so default takes both 11 and 12.
      switch (pick(12)) {
        case 0: d = replace_selection(b, c, pieces[pick(pieces.size() - 1)]); break;
        case 1: d = delete_backward(b, c); break;
        case 2: d = delete_forward(b, c); break;
        case 3: d = delete_word_backward(b, c); break;
        case 4: d = delete_word_forward(b, c); break;
        case 5: d = duplicate_line(b, c); break;
        case 6: d = move_line_up(b, c); break;
        case 7: d = move_line_down(b, c); break;
        case 8: d = toggle_line_comment(b, c, "//"); break;
        case 9: d = indent_or_insert_tab(b, c, pick(1) == 0, pick(4)); break;
        case 10: d = insert_newline_auto_indent(b, c); break;
        default: d = dedent(b, c, pick(1) == 0, pick(4)); break;
      }
      if (d) history.push_coalesce(std::move(*d), pick(1) == 0 ? Coalesce::Yes : Coalesce::No);
    }
    // Has to be copied before the first undo, because b is rewound in place.
    const std::string end = b.text();
    while (history.undo(b, c)) {
    }
    ASSERT_EQ(b.text(), start) << "run " << run;
    while (history.redo(b, c)) {
    }
    ASSERT_EQ(b.text(), end) << "run " << run;
  }
}

}  // namespace
