/*
 * Checks the edit actions end to end: their integer codes, the key event made for a Ctrl shortcut,
 * the flags read from an editor, and the effect of applying each action. The tests run on a real
 * single-line editor state with an in-memory clipboard, so outcome, text and clipboard can be
 * compared after each call.
 */
#include "edit_menu/actions.hpp"

#include <text_editor_core/clipboard.hpp>

#include <gtest/gtest.h>

namespace {

using namespace quorvel_widget_edit_menu;
using quorvel_widget_text_editor::state::EditorState;
using quorvel_widget_text_editor::state::KeyOutcome;
using quorvel_widget_text_editor_core::MemClipboard;
using quorvel_widget_text_editor_core::Pos;

EditorState field(std::string_view text) {
  EditorState e = EditorState::with_options({.single_line = true});
  e.set_text(text);
  return e;
}

// The code 7, one past SelectAll at 6, means no action. Decoding 200 also gives no action, so an
// out-of-range number does not become an invalid enum value.
TEST(EditActions, Encoding) {
  EXPECT_EQ(encode(std::nullopt), 7);
  EXPECT_EQ(encode(EditAction::SelectAll), 6);
  EXPECT_EQ(decode(4), std::optional<EditAction>(EditAction::Paste));
  EXPECT_EQ(decode(7), std::nullopt);
  EXPECT_EQ(decode(200), std::nullopt);
}

TEST(EditActions, CtrlChar) {
  quorvel_entrada::KeyEvent k = ctrl_char('z');
  EXPECT_EQ(k.key, quorvel_entrada::Key(quorvel_entrada::Character{"z"}));
  EXPECT_EQ(k.text, std::optional<std::string>("z"));
  EXPECT_EQ(k.modifiers, (quorvel_entrada::Modifiers{.ctrl = true}));
  EXPECT_EQ(k.state, quorvel_entrada::KeyState::Pressed);
  EXPECT_FALSE(k.repeat);
}

TEST(EditActions, Flags) {
  EditorState e = field("abc");
  EXPECT_EQ(EditFlags::from_editor(e, false),
            (EditFlags{.has_selection = false, .can_undo = false, .can_redo = false, .can_paste = true,
                       .has_text = true, .masked = false}));
  e.select_all();
  MemClipboard clip;
  // The cut removes the whole text, so the flags that follow have neither selection nor text but
  // do have something to undo.
  ASSERT_EQ(apply(e, EditAction::Cut, clip), KeyOutcome::Changed);
  // The last argument supplies can_paste here, while from_editor above reported it as true without
  // being given a clipboard.
  EXPECT_EQ(EditFlags::from_editor_with_paste(e, false, false),
            (EditFlags{.can_undo = true, .can_paste = false}));
  // Redo becomes available only through this undo, so it has to come before the flags are read
  // again.
  ASSERT_EQ(apply(e, EditAction::Undo, clip), KeyOutcome::Changed);
  // The editor's own masked field was not set; the argument alone makes the flags masked.
  EditFlags f = EditFlags::from_editor(e, true);
  EXPECT_TRUE(f.can_redo);
  EXPECT_TRUE(f.masked);
  EXPECT_TRUE(f.can_paste);
}

TEST(EditActions, EachActionIsItsShortcut) {
  // In these cases Changed goes with a different text, Handled with an action that took effect but
  // left the text alone, and Ignored with one that had nothing to do, such as pasting an empty
  // clipboard.
  struct Case {
    EditAction action;
    const char* clipboard;
    KeyOutcome outcome;
    const char* text;
    const char* clipboard_after;
  };
  // "abcd" with "bc" selected.
  const Case cases[] = {
      {EditAction::Copy, "old", KeyOutcome::Handled, "abcd", "bc"},
      {EditAction::Cut, "old", KeyOutcome::Changed, "ad", "bc"},
      {EditAction::Paste, "XY", KeyOutcome::Changed, "aXYd", "XY"},
      {EditAction::Paste, "", KeyOutcome::Ignored, "abcd", ""},
      {EditAction::Delete, "old", KeyOutcome::Changed, "ad", "old"},
      {EditAction::Undo, "old", KeyOutcome::Ignored, "abcd", "old"},
      {EditAction::Redo, "old", KeyOutcome::Ignored, "abcd", "old"},
      {EditAction::SelectAll, "old", KeyOutcome::Handled, "abcd", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    EditorState e = field("abcd");
    // Columns lie between characters, so 1 to 3 covers "b" and "c".
    e.cursor = quorvel_widget_text_editor_core::Cursor{.anchor = Pos{0, 1}, .caret = Pos{0, 3}, .preferred_col = 3};
    MemClipboard clip(c.clipboard);
    EXPECT_EQ(apply(e, c.action, clip), c.outcome);
    EXPECT_EQ(e.text(), c.text);
    // Checked for every action, because Delete and Cut leave the same text and differ only in
    // whether "old" survives on the clipboard.
    EXPECT_EQ(clip.get(), std::optional<std::string>(c.clipboard_after));
  }
  EditorState empty = field("");
  MemClipboard clip;
  EXPECT_EQ(apply(empty, EditAction::SelectAll, clip), KeyOutcome::Handled);
}

TEST(EditActions, MaskedFieldsRefuseCutAndCopy) {
  EditorState e = field("secret");
  // Masking is set on the editor itself here, so the refusal comes from apply and does not depend
  // on a menu row being disabled.
  e.masked = true;
  e.select_all();
  MemClipboard clip("old");
  EXPECT_EQ(apply(e, EditAction::Copy, clip), KeyOutcome::Ignored);
  EXPECT_EQ(apply(e, EditAction::Cut, clip), KeyOutcome::Ignored);
  EXPECT_EQ(e.text(), "secret");
  EXPECT_EQ(clip.get(), std::optional<std::string>("old"));
  // Deleting the whole text also shows that the refused copy and cut left the selection in place.
  EXPECT_EQ(apply(e, EditAction::Delete, clip), KeyOutcome::Changed);
  EXPECT_TRUE(e.is_empty());
}

}  // namespace
