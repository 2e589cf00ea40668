/*
 * Drives an editor state with key presses, clicks and pastes and checks the text, the cursor and,
 * where they matter, the revision, the clipboard and the undo entries left behind. Wide behaviour
 * is laid out as tables whose rows each start from a new state, so no row depends on the one
 * before; the longer tests press keys in sequence on one state, where the order is part of what is
 * tested. The outcome of a key is three-valued: Changed for an edit, Handled for a key that acted
 * without touching the text, Ignored for one that did nothing. The later tests add extra cursors
 * and guard lines to the same path.
 */
#include "support.hpp"

#include <text_editor_core/clipboard.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quorvel_widget_text_editor::state;
using namespace quorvel_widget_text_editor::state::testing;
using quorvel_widget_text_editor_core::MemClipboard;

// One keystroke on a new editor. Rows are filled by position, so a field added anywhere but at the
// end shifts the values of the rows; the last three have defaults and most rows leave them out.
struct KeyCase {
  const char* name;
  const char* text;
  Cursor start;
  KeyEvent key;
  // Ties to the revision as well: a row that says Changed also demands that the revision went up
  // by one, and the other two outcomes demand that it stood still.
  KeyOutcome outcome;
  const char* result;  // the text afterwards
  // Caret and anchor are both compared, so a row built with caret() also demands that no selection
  // is left over.
  Cursor after;
  // A row that needs a clipboard but no special options has to write {} here to reach the fields
  // behind it.
  EditorOptions options{};
  // Null and "" are different starts: null gives a clipboard that holds nothing, "" one that holds
  // an empty text. Ctrl+V is Ignored for both.
  const char* clipboard_before = nullptr;
  const char* clipboard_after = nullptr;  // null: unchanged
};

// The rows point at string literals, which live as long as the program, so returning the vector by
// value leaves no pointer dangling.
std::vector<KeyCase> key_cases() {
  using K = KeyOutcome;
  using NK = NamedKey;
  return {
      {"released keys do nothing", "ab", caret(0, 1), released(typed("x")), K::Ignored, "ab", caret(0, 1)},
      {"typing inserts", "ab", caret(0, 1), typed("x"), K::Changed, "axb", caret(0, 2)},
      {"typing replaces the selection", "abc", selection({0, 0}, {0, 2}), typed("x"), K::Changed, "xc", caret(0, 1)},
      {"Space goes through the text path", "ab", caret(0, 1), named(NK::Space, none(), " "), K::Changed, "a b", caret(0, 2)},
      {"Space without text is ignored", "ab", caret(0, 1), named(NK::Space), K::Ignored, "ab", caret(0, 1)},
      {"Ctrl+Space is ignored", "ab", caret(0, 1), named(NK::Space, ctrl(), " "), K::Ignored, "ab", caret(0, 1)},
      {"a typed tab is refused", "ab", caret(0, 1), typed("\t"), K::Ignored, "ab", caret(0, 1)},
      {"NEL is refused", "ab", caret(0, 1), typed("x\u0085"), K::Ignored, "ab", caret(0, 1)},
      {"DEL is refused", "ab", caret(0, 1), typed("\x7f"), K::Ignored, "ab", caret(0, 1)},
      {"text that is not UTF-8 is refused", "ab", caret(0, 1), typed("\xff"), K::Ignored, "ab", caret(0, 1)},
      {"Alt+letter still types", "ab", caret(0, 0), typed("x", alt()), K::Changed, "xab", caret(0, 1)},
      {"Enter indents like its line", "  ab", caret(0, 4), named(NK::Enter), K::Changed, "  ab\n  ", caret(1, 2)},
      {"Enter with Command is a newline too", "ab", caret(0, 1), named(NK::Enter, ctrl()), K::Changed, "a\nb", caret(1, 0)},
      {"Enter in single-line mode", "ab", caret(0, 1), named(NK::Enter), K::Ignored, "ab", caret(0, 1), single_line()},
      {"Backspace", "ab", caret(0, 2), named(NK::Backspace), K::Changed, "a", caret(0, 1)},
      {"Backspace at the start", "ab", caret(0, 0), named(NK::Backspace), K::Ignored, "ab", caret(0, 0)},
      {"Ctrl+Backspace deletes a word", "ab cd", caret(0, 5), named(NK::Backspace, ctrl()), K::Changed, "ab ", caret(0, 3)},
      {"Delete", "ab", caret(0, 0), named(NK::Delete), K::Changed, "b", caret(0, 0)},
      {"Delete at the end", "ab", caret(0, 2), named(NK::Delete), K::Ignored, "ab", caret(0, 2)},
      {"Ctrl+Delete deletes a word", "ab cd", caret(0, 0), named(NK::Delete, ctrl()), K::Changed, "cd", caret(0, 0)},
      {"Tab inserts spaces", "ab", caret(0, 0), named(NK::Tab), K::Changed, "  ab", caret(0, 2)},
      {"Shift+Tab dedents", "  ab", caret(0, 3), named(NK::Tab, shift()), K::Changed, "ab", caret(0, 1)},
      {"Left", "ab", caret(0, 1), named(NK::ArrowLeft), K::Handled, "ab", caret(0, 0)},
      {"Shift+Right selects", "ab", caret(0, 0), named(NK::ArrowRight, shift()), K::Handled, "ab", selection({0, 0}, {0, 1})},
      {"Ctrl+Right moves by word", "ab cd", caret(0, 0), named(NK::ArrowRight, ctrl()), K::Handled, "ab cd", caret(0, 3)},
      {"Home goes to the first non-blank", "  ab", caret(0, 4), named(NK::Home), K::Handled, "  ab", caret(0, 2)},
      {"Ctrl+Home goes to the start", "ab\ncd", caret(1, 1), named(NK::Home, ctrl()), K::Handled, "ab\ncd", caret(0, 0)},
      {"Ctrl+Shift+Home selects to the start", "ab\ncd", caret(1, 1), named(NK::Home, ctrl_shift()), K::Handled, "ab\ncd", selection({1, 1}, {0, 0})},
      {"Ctrl+End goes to the end", "ab\ncd", caret(0, 0), named(NK::End, ctrl()), K::Handled, "ab\ncd", caret(1, 2)},
      {"Down", "ab\ncd", caret(0, 1), named(NK::ArrowDown), K::Handled, "ab\ncd", caret(1, 1)},
      {"Up on one line stays on it", "ab", caret(0, 1), named(NK::ArrowUp), K::Handled, "ab", caret(0, 0)},
      {"Alt+Down moves the line", "ab\ncd", caret(0, 1), named(NK::ArrowDown, alt()), K::Changed, "cd\nab", caret(1, 1)},
      {"Ctrl+Alt+Down on the last line", "ab\ncd", caret(1, 0), named(NK::ArrowDown, ctrl_alt()), K::Ignored, "ab\ncd", caret(1, 0)},
      {"Ctrl+Alt+Up on the first line", "ab\ncd", caret(0, 0), named(NK::ArrowUp, ctrl_alt()), K::Ignored, "ab\ncd", caret(0, 0)},
      {"PageDown", "a\nb\nc", caret(0, 0), named(NK::PageDown), K::Handled, "a\nb\nc", caret(2, 0)},
      {"Escape without extra cursors", "ab", caret(0, 1), named(NK::Escape), K::Ignored, "ab", caret(0, 1)},
      {"F5 types nothing", "ab", caret(0, 1), named(NK::F5), K::Ignored, "ab", caret(0, 1)},
      {"Ctrl+A selects all", "ab\ncd", caret(0, 1), typed("a", ctrl()), K::Handled, "ab\ncd", selection({0, 0}, {1, 2})},
      {"Meta+A selects all", "ab", caret(0, 1), typed("a", meta()), K::Handled, "ab", selection({0, 0}, {0, 2})},
      {"Ctrl+Shift+A folds the letter", "ab", caret(0, 1), typed("A", ctrl_shift()), K::Handled, "ab", selection({0, 0}, {0, 2})},
      {"Ctrl+Alt+A is ignored", "ab", caret(0, 1), typed("a", ctrl_alt()), K::Ignored, "ab", caret(0, 1)},
      {"Ctrl with a longer key string", "ab", caret(0, 1), typed("é", ctrl()), K::Ignored, "ab", caret(0, 1)},
      {"Ctrl+Q means nothing", "ab", caret(0, 1), typed("q", ctrl()), K::Ignored, "ab", caret(0, 1)},
      {"Ctrl+C copies", "abc", selection({0, 0}, {0, 2}), typed("c", ctrl()), K::Handled, "abc", selection({0, 0}, {0, 2}), {}, nullptr, "ab"},
      {"Ctrl+C without a selection", "abc", caret(0, 1), typed("c", ctrl()), K::Ignored, "abc", caret(0, 1)},
      {"Ctrl+X cuts", "abc", selection({0, 1}, {0, 3}), typed("x", ctrl()), K::Changed, "a", caret(0, 1), {}, nullptr, "bc"},
      {"Ctrl+X without a selection", "abc", caret(0, 1), typed("x", ctrl()), K::Ignored, "abc", caret(0, 1)},
      {"Ctrl+V pastes", "ab", caret(0, 1), typed("v", ctrl()), K::Changed, "axyb", caret(0, 3), {}, "xy"},
      {"Ctrl+V replaces the selection", "abc", selection({0, 0}, {0, 2}), typed("v", ctrl()), K::Changed, "q\nrc", caret(1, 1), {}, "q\nr"},
      {"Ctrl+V with an empty clipboard", "ab", caret(0, 1), typed("v", ctrl()), K::Ignored, "ab", caret(0, 1), {}, ""},
      {"Ctrl+V with nothing held", "ab", caret(0, 1), typed("v", ctrl()), K::Ignored, "ab", caret(0, 1)},
      {"single-line paste turns breaks into spaces", "ab", caret(0, 1), typed("v", ctrl()), K::Changed, "ax  y z w b", caret(0, 10), single_line(), "x\r\ny\vz\u2028w "},
      {"Ctrl+D duplicates the line", "ab", caret(0, 1), typed("d", ctrl()), K::Changed, "ab\nab", caret(1, 1)},
      {"Ctrl+D in single-line mode", "ab", caret(0, 1), typed("d", ctrl()), K::Ignored, "ab", caret(0, 1), single_line()},
      {"Ctrl+/ comments the line", "ab", caret(0, 0), typed("/", ctrl()), K::Changed, "// ab", caret(0, 0)},
      {"Ctrl+Z with nothing to undo", "ab", caret(0, 1), typed("z", ctrl()), K::Ignored, "ab", caret(0, 1)},
      {"Ctrl+Y with nothing to redo", "ab", caret(0, 1), typed("y", ctrl()), K::Ignored, "ab", caret(0, 1)},
  };
}

// Runs each row through apply_key_with_clipboard, even those with no clipboard text, so that a key
// with no business there is caught if it writes to the clipboard. The checks are EXPECT, not
// ASSERT, so a failing row does not hide the ones after it.
TEST(KeyMap, Table) {
  for (const KeyCase& c : key_cases()) {
    SCOPED_TRACE(c.name);
    EditorState s = editor(c.text, c.start, c.options);
    // The default constructor is kept for null because the last check below tells an empty
    // clipboard text from no text at all.
    MemClipboard clip = c.clipboard_before ? MemClipboard(c.clipboard_before) : MemClipboard();
    // Read after the editor is set up, so that only what the key does is counted.
    std::uint64_t rev = s.revision;
    EXPECT_EQ(s.apply_key_with_clipboard(c.key, clip), c.outcome);
    EXPECT_EQ(s.text(), c.result);
    EXPECT_EQ(s.cursor.caret, c.after.caret);
    EXPECT_EQ(s.cursor.anchor, c.after.anchor);
    // One key is one revision however much it does: "typing replaces the selection" both removes
    // "ab" and inserts "x", and still adds exactly 1.
    EXPECT_EQ(s.revision, rev + (c.outcome == KeyOutcome::Changed ? 1 : 0));
    // An expected new text wins; failing that the starting text must still be there; failing that
    // the clipboard must hold nothing. With "" as the start, the second branch expects an optional
    // that holds an empty string, not nullopt.
    if (c.clipboard_after) EXPECT_EQ(clip.get(), std::optional<std::string>(c.clipboard_after));
    else if (c.clipboard_before) EXPECT_EQ(clip.get(), std::optional<std::string>(c.clipboard_before));
    else EXPECT_EQ(clip.get(), std::nullopt);
  }
}

// Every line break (LF, CR LF, a lone CR, VT, FF, NEL, U+2028, U+2029) edits as LF does: no
// key or click leaves the caret or a selection's end after a break while still on its line (or
// between the CR and the LF of a pair), word moves and word deletion stop at every break,
// deleting at either side of a break removes it whole, and line swaps and copies carry each
// line's own break. Every Enter adds one line, and a key that brings an LF right after the break
// removes no line: after a lone CR that LF is written CR LF. In the cases `|` stands for the
// break and `^` for an LF that comes to stand right after it (CR LF after a lone CR).
TEST(KeyMap, EveryBreakEditsAsLfDoes) {
  using NK = NamedKey;
  using Step = std::function<void(EditorState&)>;
  // The outcome is dropped because the rows judge the text and cursor after all their steps. The
  // event is captured by value, as the step runs long after the call that made it. The Ctrl+X row
  // goes this way too, so what it copied is not checked here.
  auto press = [](KeyEvent k) -> Step { return [k](EditorState& s) { (void)s.apply_key(k); }; };
  // The column may lie past the line's end: click(0, 9) on "ab" has to leave the caret at column
  // 2.
  auto click = [](std::size_t line, std::size_t col) -> Step {
    return [=](EditorState& s) { s.set_caret_at(line, col); };
  };
  auto double_click = [](std::size_t line, std::size_t col) -> Step {
    return [=](EditorState& s) { s.select_word_at(line, col); };
  };
  // Pastes the text, `|` standing for the break (set for each kind below).
  std::string brk;
  // The break is captured by reference and the text by value. The table is built while brk is
  // still empty, so the `|` can only be filled in when the step runs; a copy taken here would
  // paste no break at all.
  auto paste = [&brk](std::string text) -> Step {
    return [&brk, text](EditorState& s) {
      std::string with;
      // Only `|` is replaced. An LF meant to arrive as a plain LF is written as \n in the row, as
      // in paste("\nx"), and it is the editor that must turn it into CR LF when it lands behind a
      // lone CR.
      for (char ch : text) with += ch == '|' ? brk : std::string(1, ch);
      MemClipboard clip(with);
      (void)s.apply_key_with_clipboard(typed("v", ctrl()), clip);
    };
  };
  // The text and the result hold placeholders, so one row serves all the kinds of break. Line and
  // column numbers stay the same across kinds, as a break counts as no column of its line.
  struct Case {
    const char* name;
    const char* text;
    Cursor start;
    // Run in order on the same state, so a later step sees the cursor the earlier one left.
    std::vector<Step> steps;
    const char* result;
    // preferred_col is compared here too. Up from column 4 onto the two-column line "ab" puts the
    // caret at 2 but must remember 4 for the next vertical move.
    Cursor after;
  };
  // Typed after a move to show where the caret really stands: a caret that slipped behind the
  // break would put the x on the wrong side of it, giving "ab|xcd" or splitting a CR LF, instead
  // of "abx|cd".
  const Step x = press(typed("x"));
  const std::vector<Case> cases = {
      {"End, then typing", "ab|cd", caret(0, 0), {press(named(NK::End)), x}, "abx|cd", caret(0, 3)},
      {"Shift+End, then typing", "ab|cd", caret(0, 0), {press(named(NK::End, shift())), x}, "x|cd", caret(0, 1)},
      {"Right at the line's end", "ab|cd", caret(0, 2), {press(named(NK::ArrowRight))}, "ab|cd", caret(1, 0)},
      {"Left at the next line's start, then typing", "ab|cd", caret(1, 0), {press(named(NK::ArrowLeft)), x}, "abx|cd", caret(0, 3)},
      {"Up onto a shorter line", "ab|cdef", caret(1, 4), {press(named(NK::ArrowUp))}, "ab|cdef", Cursor{.caret = {0, 2}, .preferred_col = 4}},
      {"a click past the line's end, then typing", "ab|cd", caret(1, 1), {click(0, 9), x}, "abx|cd", caret(0, 3)},
      {"a click one past the line's end", "ab|cd", caret(1, 1), {click(0, 3)}, "ab|cd", caret(0, 2)},
      {"a double click on the blanks before the break", "ab  |cd", caret(0, 0), {double_click(0, 3)}, "ab  |cd", selection({0, 2}, {0, 4})},
      {"a double click at the line's end after a blank selects nothing", "ab |cd", caret(0, 0), {double_click(0, 3)}, "ab |cd", caret(0, 3)},
      {"Shift+Right selects the whole break", "ab|cd", caret(0, 2), {press(named(NK::ArrowRight, shift())), x}, "abxcd", caret(0, 3)},
      {"Ctrl+Right stops before the break", "ab  |cd", caret(0, 0), {press(named(NK::ArrowRight, ctrl()))}, "ab  |cd", caret(0, 4)},
      {"Ctrl+Right at the line's end stays", "ab|cd", caret(0, 2), {press(named(NK::ArrowRight, ctrl()))}, "ab|cd", caret(0, 2)},
      {"Ctrl+Left stops after the break", "ab|  cd", caret(1, 2), {press(named(NK::ArrowLeft, ctrl()))}, "ab|  cd", caret(1, 0)},
      {"Ctrl+Left at the next line's start stays", "ab|cd", caret(1, 0), {press(named(NK::ArrowLeft, ctrl()))}, "ab|cd", caret(1, 0)},
      {"Backspace at the line's start joins", "ab|cd", caret(1, 0), {press(named(NK::Backspace))}, "abcd", caret(0, 2)},
      {"Delete at the line's end joins", "ab|cd", caret(0, 2), {press(named(NK::Delete))}, "abcd", caret(0, 2)},
      {"Ctrl+Backspace at the next line's start keeps the line above", "ab|cd", caret(1, 0), {press(named(NK::Backspace, ctrl()))}, "ab|cd", caret(1, 0)},
      {"Ctrl+Backspace after blanks keeps the break", "ab|  cd", caret(1, 2), {press(named(NK::Backspace, ctrl()))}, "ab|cd", caret(1, 0)},
      {"Ctrl+Delete at the line's end keeps the break", "ab|cd", caret(0, 2), {press(named(NK::Delete, ctrl()))}, "ab|cd", caret(0, 2)},
      {"Ctrl+Delete before blanks keeps the break", "ab  |cd", caret(0, 2), {press(named(NK::Delete, ctrl()))}, "ab|cd", caret(0, 2)},
      {"Ctrl+A ends at the last line", "ab|", caret(0, 0), {press(typed("a", ctrl()))}, "ab|", selection({0, 0}, {1, 0})},
      {"Alt+Down onto the last line", "ab|cd", caret(0, 1), {press(named(NK::ArrowDown, alt()))}, "cd|ab", caret(1, 1)},
      {"Alt+Up from the last line", "ab|cd", caret(1, 1), {press(named(NK::ArrowUp, alt()))}, "cd|ab", caret(0, 1)},
      {"Alt+Down keeps each line's own break", "ab\ncd|ef", caret(0, 1), {press(named(NK::ArrowDown, alt()))}, "cd|ab\nef", caret(1, 1)},
      {"Alt+Up onto the last line keeps each break", "ab\ncd|ef", caret(2, 1), {press(named(NK::ArrowUp, alt()))}, "ab\nef|cd", caret(1, 1)},
      {"Ctrl+D copies the line with its break", "ab|cd", caret(0, 1), {press(typed("d", ctrl()))}, "ab|ab|cd", caret(1, 1)},
      {"Ctrl+/ comments every line", "ab|cd", selection({0, 0}, {1, 2}), {press(typed("/", ctrl()))}, "// ab|// cd", caret(1, 2)},
      {"Ctrl+/ takes the comments off every line", "// ab|// cd", selection({0, 0}, {1, 5}), {press(typed("/", ctrl()))}, "ab|cd", caret(1, 2)},
      {"Enter at the next line's start adds a line", "ab|cd", caret(1, 0), {press(named(NK::Enter))}, "ab|^cd", caret(2, 0)},
      {"Enter on an empty line after the break adds a line", "ab||cd", caret(1, 0), {press(named(NK::Enter))}, "ab|^|cd", caret(2, 0)},
      {"Enter over a selection after the break adds a line", "ab|xy", selection({1, 0}, {1, 1}), {press(named(NK::Enter))}, "ab|^y", caret(2, 0)},
      {"Backspace that brings an LF up to the break", "ab|x\ncd", caret(1, 1), {press(named(NK::Backspace))}, "ab|^cd", caret(1, 0)},
      {"Delete that brings an LF up to the break", "ab|x\ncd", caret(1, 0), {press(named(NK::Delete))}, "ab|^cd", caret(1, 0)},
      {"Ctrl+Backspace that brings an LF up to the break", "ab|xy\ncd", caret(1, 2), {press(named(NK::Backspace, ctrl()))}, "ab|^cd", caret(1, 0)},
      {"Ctrl+Delete that brings an LF up to the break", "ab|xy\ncd", caret(1, 0), {press(named(NK::Delete, ctrl()))}, "ab|^cd", caret(1, 0)},
      {"Ctrl+X that brings an LF up to the break", "ab|xy\ncd", selection({1, 0}, {1, 2}), {press(typed("x", ctrl()))}, "ab|^cd", caret(1, 0)},
      {"Shift+Tab that takes the blanks before an LF", "ab|  \ncd", caret(1, 2), {press(named(NK::Tab, shift()))}, "ab|^cd", caret(1, 0)},
      {"Ctrl+/ that leaves an LF alone after the break", "ab|//\ncd", caret(1, 0), {press(typed("/", ctrl()))}, "ab|^cd", caret(1, 0)},
      {"Ctrl+/ that leaves an LF alone after the break on the line above", "// ab|//\ncd", selection({0, 0}, {1, 2}),
       {press(typed("/", ctrl()))}, "ab|^cd", caret(1, 0)},
      {"Ctrl+D on the empty last line after the break", "ab|", caret(1, 0), {press(typed("d", ctrl()))}, "ab|^", caret(2, 0)},
      {"Alt+Up of an empty LF line onto the line after the break", "ab|cd\n\nef", caret(2, 0), {press(named(NK::ArrowUp, alt()))},
       "ab|^cd\nef", caret(1, 0)},
      {"Alt+Down of an empty LF line under a line ending in the break", "x\n\nb|cd", caret(1, 0), {press(named(NK::ArrowDown, alt()))},
       "x\nb|^cd", caret(2, 0)},
      {"Alt+Down of a line ending in the break onto an empty LF line", "ab|cd\n\nef", caret(0, 1), {press(named(NK::ArrowDown, alt()))},
       "cd\nab|^ef", caret(1, 1)},
      {"a paste that starts with an LF right after the break", "ab|cd", caret(1, 0), {paste("\nx")}, "ab|^xcd", caret(2, 1)},
      {"a paste that ends in the break before an LF", "ab\ncd", caret(0, 2), {paste("x|")}, "abx|^cd", caret(1, 0)},
  };
  // The kinds differ in length, from one byte for LF to three for U+2028 in UTF-8, so code that
  // steps over a break by a fixed number of bytes fails for some of them. The label goes into the
  // trace because the breaks themselves do not print readably.
  const std::vector<std::pair<const char*, std::string>> breaks = {
      {"LF", "\n"},  {"CR LF", "\r\n"}, {"CR", "\r"},          {"VT", "\v"},
      {"FF", "\f"},  {"NEL", "\u0085"},  {"U+2028", "\u2028"}, {"U+2029", "\u2029"}};
  for (const auto& [label, kind] : breaks) {
    // Must come before any step runs, since the paste steps read brk through their reference.
    brk = kind;
    // Expands the starting text and the expected result alike, so both sides of a comparison use
    // the same kind of break.
    auto with_break = [&](std::string_view t) {
      std::string out;
      for (char ch : t) {
        if (ch == '|') {
          out += brk;
        } else if (ch == '^') {
          // With CR, "ab|^cd" becomes "ab\r\r\ncd", which is three lines. A plain LF would give
          // "ab\r\ncd", where CR and LF read as one break and the added line is lost. The other
          // kinds do not join with an LF, so there it stays as it is.
          out += brk == "\r" ? "\r\n" : "\n";
        } else {
          out += ch;
        }
      }
      return out;
    };
    for (const Case& c : cases) {
      // The row name alone would not do, as each row runs once per kind of break.
      SCOPED_TRACE(std::string(c.name) + ", " + label);
      EditorState s = editor(with_break(c.text), c.start);
      for (const Step& step : c.steps) step(s);
      EXPECT_EQ(s.text(), with_break(c.result));
      EXPECT_EQ(s.cursor.caret, c.after.caret);
      EXPECT_EQ(s.cursor.anchor, c.after.anchor);
      EXPECT_EQ(s.cursor.preferred_col, c.after.preferred_col);
    }
  }
}

// Checks both redo keys, Ctrl+Shift+Z and Ctrl+Y, against the same step. The shifted one arrives
// as a capital "Z", so it also needs the letter to be folded.
TEST(KeyMap, UndoAndRedoThroughKeys) {
  EditorState s = editor("", caret(0, 0));
  for (const char* ch : {"a", "b", "c"}) ASSERT_EQ(s.apply_key(typed(ch)), KeyOutcome::Changed);
  // An ASSERT because the rest depends on it: with three separate entries one Ctrl+Z would leave
  // "ab", not the empty text expected below.
  ASSERT_EQ(s.undo.undo_entries().size(), 1u);  // typing merged into one step
  EXPECT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "");
  EXPECT_EQ(s.apply_key(typed("Z", ctrl_shift())), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "abc");
  EXPECT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
  EXPECT_EQ(s.apply_key(typed("y", ctrl())), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "abc");
  EXPECT_EQ(s.cursor.caret, (Pos{0, 3}));
}

// Looks for paste and cut as entries of their own on both sides of typing, by counting entries and
// by undoing one of them and seeing that the typed letter stays.
TEST(KeyMap, PasteAndCutDoNotMergeIntoTyping) {
  EditorState s = editor("", caret(0, 0));
  MemClipboard clip("xy");
  ASSERT_EQ(s.apply_key(typed("a")), KeyOutcome::Changed);
  ASSERT_EQ(s.apply_key_with_clipboard(typed("v", ctrl()), clip), KeyOutcome::Changed);
  // One entry for the typed "a" and one for the pasted "xy"; merged, the Ctrl+Z below would take
  // the "a" away as well.
  EXPECT_EQ(s.undo.undo_entries().size(), 2u);
  ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "a");
  // Selects the whole text so that the "b" replaces the "a". Selecting is Handled, as the text is
  // untouched.
  ASSERT_EQ(s.apply_key(typed("A", ctrl_shift())), KeyOutcome::Handled);
  ASSERT_EQ(s.apply_key(typed("b")), KeyOutcome::Changed);
  s.select_all();
  ASSERT_EQ(s.apply_key_with_clipboard(typed("x", ctrl()), clip), KeyOutcome::Changed);
  // The undone paste no longer counts: what is left is typing "a", replacing it with "b", and the
  // cut.
  EXPECT_EQ(s.undo.undo_entries().size(), 3u);
  ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "b");
}

// A paste that ends in a break, whatever its kind, is a step the typing after it never joins.
TEST(KeyMap, TypingAfterAPasteEndingInABreakIsAStepOfItsOwn) {
  for (const char* brk : {"\n", "\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
    // Printed with escapes, since a raw CR or U+2028 in the trace could not be told from the
    // others.
    SCOPED_TRACE(::testing::PrintToString(std::string(brk)));
    EditorState s = editor("", caret(0, 0));
    MemClipboard clip(std::string("xy") + brk);
    ASSERT_EQ(s.apply_key_with_clipboard(typed("v", ctrl()), clip), KeyOutcome::Changed);
    ASSERT_EQ(s.apply_key(typed("a")), KeyOutcome::Changed);
    // The paste and the "a" stand apart, so the undo below removes the "a" alone and leaves the
    // pasted text with its break.
    EXPECT_EQ(s.undo.undo_entries().size(), 2u);
    ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
    EXPECT_EQ(s.text(), std::string("xy") + brk);
  }
}

// One typed text on a single line with a lone caret, so a column is enough for the position before
// and after.
struct PairCase {
  const char* name;
  const char* text;
  std::size_t col;
  const char* typed;
  KeyOutcome outcome;
  const char* result;
  std::size_t caret_after;
};

// Traces when a typed opener or quote brings its partner. An opener pairs at the end of the text
// or before a space, but not before a letter or an underscore. A quote looks at what stands before
// it: after a letter it stays single, as in an apostrophe, while after a space or an underscore it
// pairs. Where a pair is made the caret ends between the two, so a quote typed at column 2 of "a "
// gives "a ''" with the caret at 3.
TEST(KeyMap, AutoPairAndSkipOver) {
  using K = KeyOutcome;
  const PairCase cases[] = {
      {"opener at the end", "", 0, "(", K::Changed, "()", 1},
      {"opener before a space", " ", 0, "[", K::Changed, "[] ", 1},
      {"opener before a letter", "x", 0, "(", K::Changed, "(x", 1},
      {"opener before an underscore", "_", 0, "{", K::Changed, "{_", 1},
      {"quote after a letter", "a", 1, "\"", K::Changed, "a\"", 2},
      {"quote after a space", "a ", 2, "'", K::Changed, "a ''", 3},
      {"quote after an underscore", "_", 1, "`", K::Changed, "_``", 2},
      {"closer before its twin skips", "()", 1, ")", K::Handled, "()", 2},
      {"quote before its twin skips", "\"\"", 1, "\"", K::Handled, "\"\"", 2},
      {"closer without a twin", "(", 1, ")", K::Changed, "()", 2},
      {"two characters never pair", "", 0, "((", K::Changed, "((", 2},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState s = editor(c.text, caret(0, c.col));
    // The outcome is what tells skipping from inserting. Typing ")" at column 1 ends with "()" and
    // the caret at 2 both when the text was "()" and when it was "("; only the first is Handled,
    // the second is Changed.
    EXPECT_EQ(s.apply_key(typed(c.typed)), c.outcome);
    EXPECT_EQ(s.text(), c.result);
    EXPECT_EQ(s.cursor.caret, (Pos{0, c.caret_after}));
  }
}

// The key puts in two characters, but a single Ctrl+Z has to remove both and not leave a lone
// bracket behind.
TEST(KeyMap, PairIsOneUndoStep) {
  EditorState s = editor("", caret(0, 0));
  ASSERT_EQ(s.apply_key(typed("(")), KeyOutcome::Changed);
  ASSERT_EQ(s.undo.undo_entries().size(), 1u);
  ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "");
}

// Both editors have their carets at a line's end, where one cursor in multi-line mode would get
// "()", so only the mode or the second cursor can be what holds the partner back.
TEST(KeyMap, PairingIsOffInSingleLineModeAndWithSeveralCursors) {
  EditorState one = editor("", caret(0, 0), single_line());
  ASSERT_EQ(one.apply_key(typed("(")), KeyOutcome::Changed);
  EXPECT_EQ(one.text(), "(");

  EditorState two = editor("a\nb", caret(0, 1));
  two.add_cursor_at(1, 1);
  ASSERT_EQ(two.apply_key(typed("(")), KeyOutcome::Changed);
  EXPECT_EQ(two.text(), "a(\nb(");
}

// Typed text can hold several characters at once. The two separators become spaces and the text is
// still accepted, so "x", space, "y", space go in at column 1; compare the table above, where a
// NEL in typed text makes the whole key Ignored.
TEST(KeyMap, SingleLineTypingNeverBreaksTheLine) {
  EditorState s = editor("ab", caret(0, 1), single_line());
  ASSERT_EQ(s.apply_key(typed("x\u2028y\u2029")), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "ax y b");
  EXPECT_EQ(s.line_count(), 1u);
}

// The selection covers "sec", so an unmasked field would copy it. Starting with "kept" on the
// clipboard shows both an overwritten and an emptied clipboard.
TEST(KeyMap, MaskedFieldGivesNothingAway) {
  EditorState s = editor("secret", selection({0, 0}, {0, 3}), single_line());
  s.masked = true;
  MemClipboard clip("kept");
  EXPECT_EQ(s.apply_key_with_clipboard(typed("c", ctrl()), clip), KeyOutcome::Ignored);
  EXPECT_EQ(clip.get(), std::optional<std::string>("kept"));
  // Cut keeps the text as copy does (the Edit menu's Cut answers the same).
  EXPECT_EQ(s.apply_key_with_clipboard(typed("x", ctrl()), clip), KeyOutcome::Ignored);
  EXPECT_EQ(s.text(), "secret");
  EXPECT_EQ(clip.get(), std::optional<std::string>("kept"));
}

// Shows the raw history behind a key at two cursors: there is an entry for each cursor, and undo
// treats them as a group, as the tests further down check.
TEST(MultiCursor, TypingAtTwoLines) {
  EditorState s = editor("ab\ncd\nef", caret(0, 1));
  ASSERT_EQ(s.apply_key(typed("q")), KeyOutcome::Changed);
  s.add_cursor_at(2, 1);
  ASSERT_EQ(s.apply_key(typed("x")), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "aqxb\ncd\nexf");
  // The caret on line 2 went first; neither merged with the earlier typing.
  const auto& steps = s.undo.undo_entries();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[1].inserted, "x");
  EXPECT_EQ(steps[1].at, 8u);
  EXPECT_EQ(steps[2].at, 2u);
}

// A caret inside, at the end or at the start of another cursor's selection: the selection is
// replaced and both keystrokes stay, whichever end of the selection holds its caret.
TEST(MultiCursor, CaretInsideAnotherSelectionKeepsItsKeystroke) {
  struct Case {
    const char* name;
    Cursor primary;
    Pos extra;
  };
  // In each row the selection is "bcd". It gives way to one x and the extra caret adds another, so
  // "abcdef" becomes "axxef". The first two rows differ only in which end is the caret, which must
  // not matter.
  const std::vector<Case> cases = {
      {"caret inside, selection made rightwards", selection({0, 1}, {0, 4}), {0, 2}},
      {"caret inside, selection made leftwards", selection({0, 4}, {0, 1}), {0, 2}},
      {"caret at the selection's end", selection({0, 4}, {0, 1}), {0, 4}},
      {"caret at the selection's start", selection({0, 1}, {0, 4}), {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState s = editor("abcdef", c.primary);
    // Pushed straight onto the list, so the overlap reaches apply_key exactly as the row has it.
    s.extra_cursors.push_back(caret(c.extra.line, c.extra.col));
    ASSERT_EQ(s.apply_key(typed("x")), KeyOutcome::Changed);
    EXPECT_EQ(s.text(), "axxef");
    ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
    EXPECT_EQ(s.text(), "abcdef");
  }
}

// One key typed at several cursors is one undo step, and one redo step.
TEST(MultiCursor, OneKeyAtSeveralCursorsIsOneUndoStep) {
  // Three keys at three cursors make three steps: x, Backspace, y. The first Ctrl+Z takes back all
  // the y's, the second brings all the x's back, and Ctrl+Y repeats the Backspace on all three
  // lines.
  EditorState s = editor("ab\ncd\nef", caret(0, 1));
  s.add_cursor_at(1, 1);
  s.add_cursor_at(2, 1);
  ASSERT_EQ(s.apply_key(typed("x")), KeyOutcome::Changed);
  ASSERT_EQ(s.apply_key(named(NamedKey::Backspace)), KeyOutcome::Changed);
  ASSERT_EQ(s.apply_key(typed("y")), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "ayb\ncyd\neyf");
  ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "ab\ncd\nef");
  ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "axb\ncxd\nexf");
  ASSERT_EQ(s.apply_key(typed("y", ctrl())), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "ab\ncd\nef");
  // Typing with one cursor afterwards does not merge into the three cursors' step.
  s.extra_cursors.clear();
  // Set by hand, as the undo and redo above have moved the cursor; the typing below has to start
  // from a single caret at a known place.
  s.cursor = caret(0, 1);
  // The step on top is now the redone Backspace. If the q joined it, the Ctrl+Z below would also
  // bring the three x's back, instead of removing the q alone.
  ASSERT_EQ(s.apply_key(typed("q")), KeyOutcome::Changed);
  ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "ab\ncd\nef");
}

// A key typed at more cursors than the history keeps steps is still one step: one undo gives
// the text back exactly, one redo types the key at every cursor again.
TEST(MultiCursor, OneKeyAtMoreCursorsThanTheHistoryKeepsIsUndoneWhole) {
  for (const std::size_t cursors : {257u, 400u}) {
    SCOPED_TRACE(::testing::Message() << cursors << " cursors");
    std::string start;
    std::string typed_at_each;
    for (std::size_t i = 0; i < cursors; ++i) {
      start += "ab\n";
      typed_at_each += "axb\n";
    }
    EditorState s = editor(start, caret(0, 1));
    for (std::size_t line = 1; line < cursors; ++line) s.add_cursor_at(line, 1);
    ASSERT_EQ(s.apply_key(typed("x")), KeyOutcome::Changed);
    ASSERT_EQ(s.text(), typed_at_each);
    ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
    EXPECT_EQ(s.text(), start);
    // Nothing may be left to undo: a group cut into pieces would still have some here, and this
    // key would be Changed.
    EXPECT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Ignored);
    ASSERT_EQ(s.apply_key(typed("y", ctrl())), KeyOutcome::Changed);
    EXPECT_EQ(s.text(), typed_at_each);
  }
}

// What the random-edit run of seed 3235377 over the C sample with CR LF breaks came to. A cut
// at the primary cursor shortens the line of an extra cursor, which keeps its column, one past
// the line's end; a key typed at both records that cursor as it was, and undoing the key hands
// it to the primary cursor. The caret must come back at the line's end, not past it (after a
// CR LF, between the CR and the LF); with LF breaks alike.
TEST(MultiCursor, UndoPutsTheCaretNoFurtherThanItsLinesEnd) {
  for (const std::string b : {"\r\n", "\n"}) {
    SCOPED_TRACE(b == "\n" ? "LF" : "CR LF");
    // The selection is the "e" of "efgh", and the extra cursor below goes to column 4, that line's
    // end.
    EditorState s = editor("ab" + b + "efgh" + b, selection({1, 0}, {1, 1}));
    s.add_cursor_at(1, 4);
    ASSERT_EQ(s.apply_key(typed("x", ctrl())), KeyOutcome::Changed);
    // This is the state the test is about, so it is asserted first: the cut left "fgh", three
    // columns long, while the extra cursor still says 4.
    ASSERT_EQ(s.extra_cursors.at(0).caret, (Pos{1, 4}));
    ASSERT_EQ(s.apply_key(typed("y")), KeyOutcome::Changed);
    ASSERT_EQ(s.text(), "ab" + b + "yfghy" + b);
    ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
    EXPECT_EQ(s.text(), "ab" + b + "fgh" + b);
    // Column 3 is the end of "fgh". The recorded 4 would be one past it, which with CR LF lies
    // between the CR and the LF.
    EXPECT_EQ(s.cursor.caret, (Pos{1, 3}));
    EXPECT_EQ(s.cursor.anchor, std::nullopt);
    ASSERT_EQ(s.apply_key(typed("y", ctrl())), KeyOutcome::Changed);
    EXPECT_EQ(s.text(), "ab" + b + "yfghy" + b);
    // A position that clamp returns unchanged is one that exists in the text, so the caret after
    // the redo is checked without fixing which one it is.
    EXPECT_EQ(s.buffer.clamp(s.cursor.caret), s.cursor.caret);
  }
}

// Each caret must move for its own insertion and for those before it on the line. After x the text
// is "xaxb" with carets at 1 and 3; after y the first has moved by one to 2, the second by two to
// 5.
TEST(MultiCursor, TwoCaretsOnOneLineKeepTheirPlaces) {
  EditorState s = editor("ab", caret(0, 0));
  s.add_cursor_at(0, 1);
  ASSERT_EQ(s.apply_key(typed("x")), KeyOutcome::Changed);
  ASSERT_EQ(s.apply_key(typed("y")), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "xyaxyb");
  EXPECT_EQ(s.cursor.caret, (Pos{0, 2}));
  ASSERT_EQ(s.extra_cursors.size(), 1u);
  EXPECT_EQ(s.extra_cursors[0].caret, (Pos{0, 5}));
}

TEST(MultiCursor, EnterAtLinesZeroAndTwo) {
  EditorState s = editor("ab\ncd\nef", caret(0, 1));
  s.add_cursor_at(2, 1);
  ASSERT_EQ(s.apply_key(named(NamedKey::Enter)), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "a\nb\ncd\ne\nf");
  EXPECT_EQ(s.cursor.caret, (Pos{1, 0}));
  ASSERT_EQ(s.extra_cursors.size(), 1u);
  EXPECT_EQ(s.extra_cursors[0].caret, (Pos{4, 0}));
  ASSERT_EQ(s.apply_key(typed("z")), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "a\nzb\ncd\ne\nzf");
}

// The deletions take "b" and "d". The second caret starts at 4 and loses one column to its own
// deletion and one to the deletion before it, which gives 2.
TEST(MultiCursor, BackspaceAtTwoCaretsOfOneLine) {
  EditorState s = editor("abcd", caret(0, 2));
  s.add_cursor_at(0, 4);
  ASSERT_EQ(s.apply_key(named(NamedKey::Backspace)), KeyOutcome::Changed);
  EXPECT_EQ(s.text(), "ac");
  EXPECT_EQ(s.cursor.caret, (Pos{0, 1}));
  EXPECT_EQ(s.extra_cursors.at(0).caret, (Pos{0, 2}));
}

// What the random-edit run of seed 6604453 over the C sample with mixed breaks came to, and its
// kin. A cursor ends right after (or right before) a lone CR; the key's edit at the next cursor,
// made first, brings an LF up to that CR, and writes a CR before the LF to keep the two breaks
// apart. Each cursor still acts on the text it had: the CR goes alone, with the selection,
// Backspace or Delete that held it, the other cursor's edit removes no break, and each Enter
// adds a line.
TEST(MultiCursor, EditBehindALoneCrActsOnTheTextItHad) {
  // The breaks are written out in full, as the lone CR beside an LF is the whole point. The line
  // count is stated apart from the text because a CR LF that was read as two breaks would leave
  // the text equal.
  struct Case {
    const char* name;
    std::string text;
    Cursor primary;
    Cursor extra;
    KeyEvent key;
    std::string want;
    std::size_t lines;
  };
  // Take the first row. The later selection, " x", goes first; the LF then meets the CR and is
  // written CR LF, giving "a)\r\r\n}". The earlier selection still means ")" and the lone CR, and
  // removing just those leaves "a\r\n}", two lines. In the Enter row the x becomes a CR LF, and
  // the Enter right after the CR adds another, which makes four lines.
  const std::vector<Case> cases = {
      {"Backspace at adjacent selections, the first ending after the CR", "a)\r x\n}", selection({0, 1}, {1, 0}),
       selection({1, 0}, {1, 2}), named(NamedKey::Backspace), "a\r\n}", 2},
      {"Backspace at a caret after the CR and one after the next character", "a\rx\n", caret(1, 0), caret(1, 1),
       named(NamedKey::Backspace), "a\r\n", 2},
      {"Enter at a caret after the CR and a selection after it", "a\rxy", caret(1, 0), selection({1, 0}, {1, 1}),
       named(NamedKey::Enter), "a\r\r\n\r\ny", 4},
      // Seed 99985314 (JSON, mixed breaks), key 42.
      {"Delete at a caret before the CR and one after it", "a\r{\nb", caret(0, 1), caret(1, 0), named(NamedKey::Delete),
       "a\r\nb", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState s = editor(c.text, c.primary);
    s.extra_cursors.push_back(c.extra);
    ASSERT_EQ(s.apply_key(c.key), KeyOutcome::Changed);
    EXPECT_EQ(s.text(), c.want);
    EXPECT_EQ(s.line_count(), c.lines);
    // The undo must also take back the CR that was written to keep the breaks apart, so the
    // starting text is compared whole.
    ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
    EXPECT_EQ(s.text(), c.text);
  }
}

// What the random-edit run of seed 47548332909 over the Rust sample with U+2029 breaks came to:
// Ctrl+Backspace at a selection that holds another caret right after a break. The selection
// goes first; the caret inside it then stands where the selection was and deletes the word
// before that, up to the break above, never across it.
TEST(MultiCursor, WordDeletionAtACaretInsideASelectionActsWhereTheSelectionWent) {
  for (const std::string brk : {"\n", "\u2029"}) {
    SCOPED_TRACE(brk == "\n" ? "LF" : "U+2029");
    EditorState s = editor("f" + brk + "\u00e9} main() {" + brk + "    let", selection({1, 2}, {2, 2}));
    s.add_cursor_at(2, 0);
    ASSERT_EQ(s.apply_key(named(NamedKey::Backspace, ctrl())), KeyOutcome::Changed);
    EXPECT_EQ(s.text(), "f" + brk + "  let");
    EXPECT_EQ(s.cursor.caret, (Pos{1, 0}));
    ASSERT_EQ(s.apply_key(typed("z", ctrl())), KeyOutcome::Changed);
    EXPECT_EQ(s.text(), "f" + brk + "\u00e9} main() {" + brk + "    let");
  }
}

// Adds a cursor with the keyboard and then loses it in two ways, by two cursors meeting and by
// Escape.
TEST(MultiCursor, MovesAndCursorCreation) {
  EditorState s = editor("ab\ncd\nef", caret(0, 1));
  EXPECT_EQ(s.apply_key(named(NamedKey::ArrowDown, ctrl_alt())), KeyOutcome::Handled);
  EXPECT_EQ(s.apply_key(named(NamedKey::ArrowDown, ctrl_alt())), KeyOutcome::Handled);  // already there
  ASSERT_EQ(s.extra_cursors.size(), 1u);
  EXPECT_EQ(s.extra_cursors[0].caret, (Pos{1, 1}));
  // Moving both to the document start leaves one cursor.
  EXPECT_EQ(s.apply_key(named(NamedKey::Home, ctrl())), KeyOutcome::Handled);
  EXPECT_TRUE(s.extra_cursors.empty());
  s.add_cursor_at(2, 0);
  // Here there is an extra cursor to drop, so the key is Handled; in the table above, Escape with
  // a single cursor is Ignored.
  EXPECT_EQ(s.apply_key(named(NamedKey::Escape, shift())), KeyOutcome::Handled);
  EXPECT_TRUE(s.extra_cursors.empty());
}

TEST(GuardLines, KeysSnapOffThemInTheirDirection) {
  EditorState s = editor("l0\nl1\nl2\nl3\nl4", caret(1, 1));
  s.set_guard_lines({2, 3});
  ASSERT_EQ(s.apply_key(named(NamedKey::ArrowDown)), KeyOutcome::Handled);
  EXPECT_EQ(s.cursor.caret, (Pos{4, 1}));
  s.cursor = caret(4, 1);
  ASSERT_EQ(s.apply_key(named(NamedKey::ArrowUp)), KeyOutcome::Handled);
  EXPECT_EQ(s.cursor.caret, (Pos{1, 1}));
  // A selection is left where the key put it.
  s.cursor = caret(1, 1);
  ASSERT_EQ(s.apply_key(named(NamedKey::ArrowDown, shift())), KeyOutcome::Handled);
  EXPECT_EQ(s.cursor.caret, (Pos{2, 1}));
}

}  // namespace
