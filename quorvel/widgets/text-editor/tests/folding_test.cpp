#include "support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace quorvel_widget_text_editor::state;
using namespace quorvel_widget_text_editor::state::testing;

using Lines = std::vector<std::size_t>;

// Regions: 0..2 (with 1..2 inside) and 3..4.
const char* NESTED = "a\n  b\n    c\nd\n  e\nf";

TEST(Folding, ToggleFoldAllAndReveal) {
  EditorState s = editor(NESTED);
  EXPECT_TRUE(s.alternar_pliegue(3));
  EXPECT_TRUE(s.esta_plegado(3));
  EXPECT_TRUE(s.alternar_pliegue(3));
  EXPECT_FALSE(s.esta_plegado(3));
  EXPECT_FALSE(s.alternar_pliegue(2));  // heads nothing
  EXPECT_TRUE(s.plegados.empty());
  s.plegar_todo();
  EXPECT_EQ(s.plegados, (Lines{0, 3}));
  s.plegados = {0, 1, 3};
  s.revelar(2);  // hidden by 0 and by 1
  EXPECT_EQ(s.plegados, (Lines{3}));
  s.revelar(3);  // a header is not hidden by its own fold
  EXPECT_EQ(s.plegados, (Lines{3}));
  s.cursor = caret(4, 2);
  s.revelar_caret();
  EXPECT_TRUE(s.plegados.empty());
}

TEST(Folding, FoldingRescuesTheCaret) {
  EditorState s = editor(NESTED, caret(2, 3));
  EXPECT_TRUE(s.alternar_pliegue(1));
  EXPECT_EQ(s.cursor.caret, (Pos{1, 0}));
  s.cursor = caret(4, 1);
  s.plegar_todo();
  EXPECT_EQ(s.cursor.caret, (Pos{3, 0}));
  s.cursor = caret(5, 1);  // not folded: stays
  s.rescatar_caret();
  EXPECT_EQ(s.cursor.caret, (Pos{5, 1}));
}

TEST(Folding, StickyLines) {
  EditorState s = editor("fn a\n  if b\n    c\n");
  EXPECT_EQ(s.lineas_pegajosas(2, 5), (Lines{0, 1}));
  EXPECT_EQ(s.lineas_pegajosas(2, 1), (Lines{1}));
  EXPECT_TRUE(s.lineas_pegajosas(2, 0).empty());
}

// Folds follow their header lines through edits, and go when an edit crosses them.
TEST(Folding, FoldsFollowEdits) {
  const char* text = "x\ny\nf\n  a\n  b\nz";  // line 2 heads lines 3..4
  struct Case {
    const char* name;
    Cursor at;
    std::vector<quorvel_entrada::KeyEvent> keys;
    Lines want;
  };
  const std::vector<Case> cases = {
      {"line added above", caret(0, 1), {named(NamedKey::Enter)}, {3}},
      {"two lines added above", caret(0, 1), {named(NamedKey::Enter), named(NamedKey::Enter)}, {4}},
      {"line removed above", selection({0, 0}, {1, 0}), {named(NamedKey::Backspace)}, {1}},
      {"typing on a line above", caret(0, 1), {typed("q")}, {2}},
      {"typing on the header", caret(2, 1), {typed("q")}, {2}},
      {"edit crossing the header", selection({1, 1}, {3, 1}), {named(NamedKey::Backspace)}, {}},
      {"edit inside the fold", caret(3, 3), {named(NamedKey::Enter), typed("  w")}, {2}},
      {"edit below", caret(5, 1), {named(NamedKey::Enter)}, {2}},
      {"the region dedented away", selection({3, 0}, {3, 2}), {named(NamedKey::Backspace)}, {}},
      {"undo of a line added above", caret(0, 1), {named(NamedKey::Enter), typed("z", ctrl())}, {2}},
      // The header text moves down with a line put in front of it, and stays where it is when
      // the break before it is replaced.
      {"line added at the header's start", caret(2, 0), {named(NamedKey::Enter)}, {3}},
      {"text typed at the header's start", caret(2, 0), {typed("q")}, {2}},
      {"break before the header replaced", selection({1, 1}, {2, 0}), {named(NamedKey::Enter)}, {2}},
      {"break before the header typed over", selection({1, 1}, {2, 0}), {typed("q")}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState s = editor(text, c.at);
    s.plegados = {2};
    for (const auto& key : c.keys) (void)s.apply_key(key);
    EXPECT_EQ(s.plegados, c.want);
    for (std::size_t h : s.plegados) EXPECT_TRUE(s.hay_plegable_en(h));
  }
}

// A key at several cursors makes its changes one after another, from the end of the text
// backwards, and redoing it makes them again in that order. Typing over the break before the
// header ("f") joins the header text to the end of "yy"; the change at the other cursor then
// replaces the start of that line, but not the header text, which the fold follows to line 0.
TEST(Folding, FoldsFollowTheirHeaderTextThroughEveryCursorsChange) {
  const char* text = "x\nyy\nf\n  a\n  b\nz";
  for (const bool redone : {false, true}) {
    SCOPED_TRACE(redone ? "redone" : "typed");
    EditorState s = editor(text, selection({1, 2}, {2, 0}));
    s.extra_cursors.push_back(selection({0, 1}, {1, 1}));
    if (redone) {
      ASSERT_EQ(s.apply_key(typed("q")), KeyOutcome::Changed);
      ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
      ASSERT_EQ(s.text(), text);
    }
    s.plegados = {2};
    ASSERT_EQ(s.apply_key(redone ? typed("y", ctrl()) : typed("q")), KeyOutcome::Changed);
    ASSERT_EQ(s.text(), "xqyqf\n  a\n  b\nz");
    EXPECT_EQ(s.plegados, (Lines{0}));
  }
}

// The break before the header replaced by the other kinds of break (pasted): the header text
// keeps its line.
TEST(Folding, BreakBeforeTheHeaderReplacedByAnyBreak) {
  for (const char* brk : {"\n", "\r\n", "\r", "\xE2\x80\xA8", "\xC2\x85"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(brk)));
    EditorState s = editor("x\ny\nf\n  a\n  b\nz", selection({1, 1}, {2, 0}));
    s.plegados = {2};
    quorvel_widget_text_editor_core::MemClipboard clip(brk);
    ASSERT_EQ(s.apply_key_with_clipboard(typed("v", ctrl()), clip), KeyOutcome::Changed);
    EXPECT_EQ(s.plegados, (Lines{2}));
  }
}

TEST(Folding, CrLfJoinedByAnEditDoesNotShiftFolds) {
  // The LF typed after the CR joins it into one break: the line count stays.
  EditorState s = editor("x\ry\nf\n  a\nz", caret(0, 1));
  ASSERT_EQ(s.line_count(), 5u);
  s.plegados = {2};
  s.buffer.insert(2, "\n");
  s.registrar_edicion(EditDelta{.removed = "", .inserted = "\n", .at = 2});
  ASSERT_EQ(s.line_count(), 5u);
  EXPECT_EQ(s.plegados, (Lines{2}));
}

}  // namespace
