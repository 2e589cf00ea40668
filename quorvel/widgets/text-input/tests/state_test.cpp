/*
 * Tests of the text field's state: text, caret, selection, masking, horizontal scroll and
 * clipboard use, driven through the field and through its inner `editor`. Events enter by
 * `handle`, or by `handle_at` where the time of a click matters, and the tests then read the
 * resulting text and cursor. Tests that turn pixels into columns first create a `FixedAdvance`,
 * which makes each character 10 px wide; the text starts 11 px in, so x = 31 falls on column 2.
 * The box width sits in a cell that painting fills, so tests set it by hand to stand for a painted
 * field.
 */
#include "fixed_advance.hpp"
#include "text_input/state.hpp"

#include <text_editor_core/clipboard.hpp>

#include <gtest/gtest.h>

namespace {

using namespace quorvel_widget_text_input;
using quorvel_widget_text_input::testing::FixedAdvance;
using quorvel_widget_text_editor_core::MemClipboard;
using quorvel_entrada::KeyEvent;
using quorvel_entrada::NamedKey;

// `key` and `text` both hold the character, even with modifiers, so a Ctrl shortcut also arrives
// with text that the field must not insert.
KeyEvent typed(std::string t, quorvel_entrada::Modifiers m = {}) {
  return KeyEvent{.key = quorvel_entrada::Character{t}, .text = t, .modifiers = m};
}
KeyEvent press(NamedKey k) { return KeyEvent{.key = k, .text = std::nullopt, .modifiers = {}}; }
KeyEvent ctrl(char c) {
  std::string t(1, c);
  return typed(t, {.ctrl = true});
}

// Masking a field reaches its editor at once: the Edit menu acts on `editor` directly, with
// no event through the field first, and must not get the hidden text out.
TEST(TextInputState, MaskSetAfterCreationHoldsOnEveryPathToTheEditor) {
  TextInputState s;
  s.set_text("secret");
  s.set_masked(true);
  s.editor.select_all();
  // Starts with a known value, so a copy that got through would show as a change.
  MemClipboard clip("kept");
  EXPECT_EQ(s.editor.apply_key_with_clipboard(ctrl('c'), clip), quorvel_widget_text_editor::state::KeyOutcome::Ignored);
  EXPECT_EQ(s.editor.apply_key_with_clipboard(ctrl('x'), clip), quorvel_widget_text_editor::state::KeyOutcome::Ignored);
  EXPECT_EQ(clip.get(), std::optional<std::string>("kept"));
  // Everything is selected, so a cut that ran, or a "c" typed over the selection, would show here.
  EXPECT_EQ(s.text(), "secret");
  EXPECT_EQ(s.display_text(), "\u2022\u2022\u2022\u2022\u2022\u2022");
  // Through the field's own key path too, and unmasking gives copy back.
  EXPECT_FALSE(s.handle(event::Key{ctrl('c')}, clip));
  // The selection made above is still in place, so the copy below needs no new `select_all`.
  s.set_masked(false);
  EXPECT_EQ(s.editor.apply_key_with_clipboard(ctrl('c'), clip), quorvel_widget_text_editor::state::KeyOutcome::Handled);
  EXPECT_EQ(clip.get(), std::optional<std::string>("secret"));
}

TEST(TextInputState, NewField) {
  TextInputState s;
  EXPECT_TRUE(s.editor.options.single_line);
  EXPECT_TRUE(s.editor.options.auto_pair);
  // A width of 0 means no paint has reported one yet; the scroll stays at 0 until then.
  EXPECT_EQ(s.ancho_caja.get(), 0.0f);
  EXPECT_EQ(s.metricas(), Metricas{});
  EXPECT_FALSE(s.masked());
  EXPECT_TRUE(TextInputState::make_masked().masked());
  EXPECT_TRUE(TextInputState::make_masked().editor.masked);
  EXPECT_FALSE(TextInputState::multiline().editor.options.single_line);

  // Copies share the painter's cells.
  TextInputState copy = s;
  copy.ancho_caja.set(120.0f);
  EXPECT_EQ(s.ancho_caja.get(), 120.0f);
  // Sharing runs both ways: the width went from the copy to the original, while the metrics and
  // the activity time go from the original to the copy.
  s.set_metricas(Metricas::mono(14.0f));
  EXPECT_EQ(copy.metricas(), Metricas::mono(14.0f));
  s.marcar_actividad(77);
  EXPECT_EQ(copy.actividad_ms(), 77u);
}

// The scroll aims to keep the caret 8 px short of the visible right edge, but stays between 0 and
// the point where the text's end meets that edge. In a 122 px box 100 px are visible: column 19
// gives 190 - 92 = 98, and column 20 gives 200 - 92 = 108, held to 200 - 100 = 100.
TEST(TextInputState, ScrollKeepsTheCaretInView) {
  FixedAdvance fake;
  struct Case {
    const char* name;
    float box;
    const char* text;
    std::size_t caret;
    float scroll;
  };
  // 10 px per character; the available width is the box less 22.
  const Case cases[] = {
      {"not painted yet", 0.0f, "abcdefghijklmnopqrstuvwxyz", 26, 0.0f},
      {"a box of one pixel", 1.0f, "abcdefghijklmnopqrstuvwxyz", 26, 0.0f},
      {"text narrower than the box", 122.0f, "abcdefghij", 10, 0.0f},
      {"caret at the end of a long text", 122.0f, "abcdefghijklmnopqrst", 20, 100.0f},
      {"caret near the end", 122.0f, "abcdefghijklmnopqrst", 19, 98.0f},
      {"caret at the start", 122.0f, "abcdefghijklmnopqrst", 0, 0.0f},
      {"no room at all", 23.0f, "abcdefghijklmnopqrst", 20, 0.0f},
      {"trailing spaces count", 122.0f, "abcdefghij          ", 20, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInputState s;
    s.set_text(c.text);
    // `set_text` leaves the caret at the end, so each case has to place it.
    s.editor.set_caret_at(0, c.caret);
    s.ancho_caja.set(c.box);
    EXPECT_FLOAT_EQ(s.scroll_x(s.display_text()), c.scroll);
  }
}

TEST(TextInputState, ColumnsUnderThePointer) {
  FixedAdvance fake;
  TextInputState s;
  s.set_text("abcdefghijklmnopqrst");
  EXPECT_EQ(s.col_at_x(5.0f), 0u);    // left of the text
  EXPECT_EQ(s.col_at_x(31.0f), 2u);   // before the first paint: no scroll
  // Past the end of the text the column is held to its length, 20.
  EXPECT_EQ(s.col_at_x(900.0f), 20u);
  s.ancho_caja.set(122.0f);           // caret at the end: scrolled by 100
  // 31 - 11 + 100 of scroll is 120 px into the text, so column 12.
  EXPECT_EQ(s.col_at_x(31.0f), 12u);
  s.pointer_click_at(31.0f, {});      // the click path ignores the scroll
  EXPECT_EQ(s.editor.cursor.caret.col, 2u);
}

TEST(TextInputState, ClicksAndDrags) {
  FixedAdvance fake;
  MemClipboard clip;
  TextInputState s;
  s.set_text("abcdefgh");
  // Passing the instant in keeps click timing independent of the real clock.
  Instant t{};
  EXPECT_TRUE(s.handle_at(event::Click{31.0f}, clip, t));
  EXPECT_EQ(s.editor.cursor.caret.col, 2u);
  EXPECT_FALSE(s.arrastrando);

  // The first step anchors where it reports; later ones move by their dx only.
  EXPECT_TRUE(s.handle_at(event::Drag{41.0f, 10.0f}, clip, t));
  EXPECT_TRUE(s.arrastrando);
  // The anchor is at 41 - 11 = 30 px, column 3. The step's dx of 10 then takes the caret to x =
  // 51, column 4.
  EXPECT_EQ(s.editor.cursor.anchor, (quorvel_widget_text_editor_core::Pos{0, 3}));
  EXPECT_EQ(s.editor.cursor.caret.col, 4u);
  EXPECT_TRUE(s.handle_at(event::Drag{999.0f, 20.0f}, clip, t));
  // The reported x of 999 is ignored: the tracked position goes from 51 to 71, which is 60 px into
  // the text, column 6.
  EXPECT_EQ(s.editor.cursor.caret.col, 6u);
  EXPECT_EQ(s.arrastre.first, 71.0f);
  // The result is false although `arrastrando` is cleared, so false does not mean that no state
  // changed.
  EXPECT_FALSE(s.handle_at(event::DragEnd{}, clip, t));
  EXPECT_FALSE(s.arrastrando);
  EXPECT_FALSE(s.handle_at(event::ContextMenu{3.0f, 4.0f}, clip, t));
  EXPECT_EQ(s.text(), "abcdefgh");

  // `pointer_drag` takes an absolute x, here the text's left edge, and moves only the caret; the
  // anchor stays at column 3 even though the drag has ended.
  s.pointer_drag(11.0f);
  EXPECT_EQ(s.editor.cursor.caret.col, 0u);
  EXPECT_EQ(s.editor.cursor.anchor, (quorvel_widget_text_editor_core::Pos{0, 3}));

  // A double click selects the word.
  s.set_text("ab cd");
  // Both clicks carry the same instant, so they count as a double click; the five seconds set them
  // apart from the click at `t`.
  EXPECT_TRUE(s.handle_at(event::Click{12.0f}, clip, t + std::chrono::seconds(5)));
  EXPECT_TRUE(s.handle_at(event::Click{12.0f}, clip, t + std::chrono::seconds(5)));
  EXPECT_EQ(s.editor.selected_text(), std::optional<std::string>("ab"));
}

TEST(TextInputState, KeysAndInputMethod) {
  MemClipboard clip("pasted");
  TextInputState s;
  EXPECT_TRUE(s.handle(event::Key{typed("a")}, clip));
  // A single-line field leaves Enter unhandled and adds no newline.
  EXPECT_FALSE(s.handle(event::Key{press(NamedKey::Enter)}, clip));
  EXPECT_TRUE(s.handle(event::Key{ctrl('v')}, clip));
  EXPECT_EQ(s.text(), "apasted");
  // The newline in the committed text becomes a space, which keeps the field on one line.
  EXPECT_TRUE(s.handle(event::Ime{quorvel_entrada::ime::Commit{"é\n"}}, clip));
  EXPECT_EQ(s.text(), "apastedé ");
  EXPECT_FALSE(s.handle(event::Ime{quorvel_entrada::ime::Enabled{}}, clip));
  EXPECT_FALSE(s.apply_key(press(NamedKey::F1)));
}

TEST(TextInputState, Masked) {
  FixedAdvance fake;
  MemClipboard clip("kept");
  TextInputState s = TextInputState::make_masked();
  s.set_text("a b");
  // The space is hidden as well: three characters give three bullets.
  EXPECT_EQ(s.display_text(), "•••");
  EXPECT_EQ(s.col_at_x(31.0f), 2u);  // measured over the bullets
  s.select_all();
  EXPECT_FALSE(s.handle(event::Key{ctrl('c')}, clip));
  EXPECT_EQ(clip.get(), std::optional<std::string>("kept"));
  EXPECT_FALSE(s.handle(event::Key{ctrl('x')}, clip));  // cut keeps the text, as copy does
  EXPECT_EQ(clip.get(), std::optional<std::string>("kept"));
  EXPECT_EQ(s.text(), "a b");

  // A double click selects everything, not a word.
  s.set_text("ab cd");
  Instant t{};
  // Stopping at a word would reveal where the hidden text has its spaces.
  s.handle_at(event::Click{12.0f}, clip, t);
  s.handle_at(event::Click{12.0f}, clip, t);
  EXPECT_EQ(s.editor.selected_text(), std::optional<std::string>("ab cd"));
}

TEST(TextInputState, TextOperations) {
  TextInputState s;
  EXPECT_EQ(s.pop(), std::nullopt);
  s.push_str("ab");
  s.push_str("€");
  EXPECT_EQ(s.pop(), std::optional<char32_t>(U'€'));
  EXPECT_EQ(s.text(), "ab");
  // Characters of every length come off whole; bytes that were no UTF-8 come off as U+FFFD.
  s.set_text("a\u00e9\U0001F600\xE2\x82");
  // The last two bytes begin a three-byte sequence that is never completed; together they come off
  // as one U+FFFD, not two.
  EXPECT_EQ(s.pop(), std::optional<char32_t>(U'\uFFFD'));
  EXPECT_EQ(s.pop(), std::optional<char32_t>(U'\U0001F600'));
  EXPECT_EQ(s.pop(), std::optional<char32_t>(U'\u00e9'));
  EXPECT_EQ(s.text(), "a");
  s.set_text("ab");
  s.clear();
  EXPECT_TRUE(s.is_empty());

  s.set_text("abc");
  s.insertar("");
  // Neither `set_text` nor an empty insertion leaves an undo entry, so the count below starts from
  // zero.
  EXPECT_TRUE(s.editor.undo.undo_entries().empty());
  std::uint64_t rev = s.editor.revision;
  // Selects "a", so the insertion replaces it and "x y" ends up in front of "bc".
  s.editor.cursor = quorvel_widget_text_editor_core::Cursor{.anchor = quorvel_widget_text_editor_core::Pos{0, 0}, .caret = {0, 1}};
  s.insertar("x\ny");
  EXPECT_EQ(s.text(), "x ybc");
  // Removing the selection and inserting the text count as one edit: one revision and one undo
  // step.
  EXPECT_EQ(s.editor.revision, rev + 1);
  EXPECT_EQ(s.editor.undo.undo_entries().size(), 1u);

  // The insertion left nothing selected, so there is nothing to delete.
  EXPECT_FALSE(s.borrar_seleccion());
  s.select_all();
  EXPECT_TRUE(s.borrar_seleccion());
  EXPECT_TRUE(s.is_empty());
}

}  // namespace
