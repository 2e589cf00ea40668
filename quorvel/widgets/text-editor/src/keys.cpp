// The key map: named keys, Command shortcuts and the text path.
#include "text_editor/state.hpp"

#include "text_editor/text_filter.hpp"

#include <text_editor_core/chars.hpp>
#include <text_editor_core/ops.hpp>

#include <rope/utf8.hpp>

namespace quorvel_widget_text_editor::state {
namespace {

using quorvel_entrada::KeyEvent;
using quorvel_entrada::KeyState;
using quorvel_entrada::NamedKey;
using quorvel_widget_text_editor_core::Extend;

// An underscore does not count here, so a quote typed after `_` can still be paired while one
// typed after a letter is not.
bool is_alphanumeric(char32_t c) { return c != U'_' && quorvel_widget_text_editor_core::is_word_char(c); }

// A quote closes itself, which makes it both an opener and a closer; text_path therefore has to
// test for the closer first.
std::optional<char32_t> closing_of(char32_t open) {
  switch (open) {
    case U'(': return U')';
    case U'[': return U']';
    case U'{': return U'}';
    case U'"': case U'\'': case U'`': return open;
    default: return std::nullopt;
  }
}

bool is_closer(char32_t c) {
  return c == U')' || c == U']' || c == U'}' || c == U'"' || c == U'\'' || c == U'`';
}

bool is_quote(char32_t c) { return c == U'"' || c == U'\'' || c == U'`'; }

}  // namespace

KeyOutcome EditorState::apply_key(const KeyEvent& event) {
  quorvel_widget_text_editor_core::NullClipboard none;
  return apply_key_with_clipboard(event, none);
}

KeyOutcome EditorState::apply_key_with_clipboard(const KeyEvent& event, Clipboard& clipboard) {
  if (event.state == KeyState::Released) return KeyOutcome::Ignored;
  // Read before the dispatch because the handlers move the caret; the snap below compares it with
  // the new line to learn the direction.
  std::size_t line_before = cursor.caret.line;
  KeyOutcome out;
  if (const NamedKey* named = std::get_if<NamedKey>(&event.key)) {
    out = named_key(*named, event);
  } else {
    const auto& chr = std::get<quorvel_entrada::Character>(event.key);
    // With Ctrl or Meta held, a character is only ever looked up as a shortcut and never typed.
    bool command = event.modifiers.ctrl || event.modifiers.meta;
    out = command ? command_char(chr.text, event, clipboard) : text_path(event);
  }
  // Snapping clears the anchor, so it is skipped while the primary cursor has a selection, which
  // would otherwise be lost.
  if (out != KeyOutcome::Ignored && !guard_lines.empty() && !cursor.has_selection()) {
    std::size_t after = cursor.caret.line;
    snap_off_guards(after < line_before ? -1 : 1);
  }
  return out;
}

// The revision rises only when the text changed. Paths that end in commit_single must not come
// through here as well, or one edit would count twice.
KeyOutcome EditorState::edit_outcome(bool changed) {
  if (!changed) return KeyOutcome::Ignored;
  ++revision;
  return KeyOutcome::Changed;
}

KeyOutcome EditorState::named_key(NamedKey key, const KeyEvent& event) {
  const auto& m = event.modifiers;
  bool command = m.ctrl || m.meta;
  Extend extend = m.shift ? Extend::Yes : Extend::No;
  bool ext = m.shift;
  std::size_t page = options.page_lines;
  // Reports Handled even if no caret could move, so a movement key at the edge of the text is
  // still consumed.
  auto move = [&](const MoveOp& op) {
    apply_move_all(op);
    return KeyOutcome::Handled;
  };
  // Reports Changed if at least one cursor produced a delta, and Ignored if none did.
  auto edit = [&](const EditOp& op) { return edit_outcome(apply_edit_all(op)); };

  switch (key) {
    case NamedKey::Escape:
      // Only the extra cursors are dropped; the primary one keeps its place and selection. With no
      // extras the key is passed back as Ignored.
      if (extra_cursors.empty()) return KeyOutcome::Ignored;
      extra_cursors.clear();
      return KeyOutcome::Handled;
    case NamedKey::Enter:
      if (options.single_line) return KeyOutcome::Ignored;
      apply_edit_all([](Buffer& b, Cursor& c) {
        return std::optional<EditDelta>(quorvel_widget_text_editor_core::insert_newline_auto_indent(b, c));
      });
      // The result of apply_edit_all is not consulted, so the revision is raised here instead of
      // through edit_outcome.
      ++revision;
      return KeyOutcome::Changed;
    case NamedKey::Backspace:
      return edit(command ? EditOp(quorvel_widget_text_editor_core::delete_word_backward)
                          : EditOp(quorvel_widget_text_editor_core::delete_backward));
    case NamedKey::Delete:
      return edit(command ? EditOp(quorvel_widget_text_editor_core::delete_word_forward)
                          : EditOp(quorvel_widget_text_editor_core::delete_forward));
    case NamedKey::Tab: {
      bool spaces = options.use_spaces;
      std::size_t width = options.indent_width;
      if (m.shift) {
        return edit([=](Buffer& b, Cursor& c) { return quorvel_widget_text_editor_core::dedent(b, c, spaces, width); });
      }
      return edit([=](Buffer& b, Cursor& c) {
        return std::optional<EditDelta>(quorvel_widget_text_editor_core::indent_or_insert_tab(b, c, spaces, width));
      });
    }
    case NamedKey::Home:
      // All the cursors land on the first position of the text, so the dedupe in apply_move_all
      // leaves just the primary one.
      if (command) {
        return move([&](Cursor& c) {
          if (ext) {
            // An existing anchor stays, so extending a selection keeps its fixed end; only a bare
            // caret starts a new one.
            if (!c.anchor) c.anchor = c.caret;
          } else {
            c.anchor.reset();
          }
          c.caret = Pos{};
          c.preferred_col = 0;
        });
      }
      // borde_de_renglon gets the first try; only when it returns false does move_home run at all
      // the cursors. End, the page keys and the plain vertical arrows follow the same pattern.
      if (borde_de_renglon(true, ext)) return KeyOutcome::Handled;
      return move([&](Cursor& c) { c.move_home(buffer, extend); });
    case NamedKey::End:
      if (command) return move([&](Cursor& c) { c.move_doc_end(buffer, extend); });
      if (borde_de_renglon(false, ext)) return KeyOutcome::Handled;
      return move([&](Cursor& c) { c.move_end(buffer, extend); });
    case NamedKey::PageUp:
      // The cast comes before the minus sign: negating the unsigned page count itself would wrap
      // round to a huge number.
      if (mover_renglones(-static_cast<int>(page), ext)) return KeyOutcome::Handled;
      return move([&](Cursor& c) { c.move_page_up(buffer, page, extend); });
    case NamedKey::PageDown:
      if (mover_renglones(static_cast<int>(page), ext)) return KeyOutcome::Handled;
      return move([&](Cursor& c) { c.move_page_down(buffer, page, extend); });
    case NamedKey::ArrowUp:
    case NamedKey::ArrowDown: {
      bool down = key == NamedKey::ArrowDown;
      // Command with Alt adds a cursor and Alt alone moves the line. Command alone matches neither
      // test and moves the caret as the bare arrow does.
      if (command && m.alt) return add_cursor_vertically(down);
      if (!command && m.alt) {
        return edit(down ? EditOp(quorvel_widget_text_editor_core::move_line_down)
                         : EditOp(quorvel_widget_text_editor_core::move_line_up));
      }
      if (mover_renglones(down ? 1 : -1, ext)) return KeyOutcome::Handled;
      if (down) return move([&](Cursor& c) { c.move_down(buffer, extend); });
      return move([&](Cursor& c) { c.move_up(buffer, extend); });
    }
    case NamedKey::ArrowLeft:
      if (command) return move([&](Cursor& c) { c.move_word_left(buffer, extend); });
      return move([&](Cursor& c) { c.move_left(buffer, extend); });
    case NamedKey::ArrowRight:
      if (command) return move([&](Cursor& c) { c.move_word_right(buffer, extend); });
      return move([&](Cursor& c) { c.move_right(buffer, extend); });
    default:
      // Space, Insert and every later named key type their text, unless Command is held.
      if (command) return KeyOutcome::Ignored;
      return text_path(event);
  }
}

// Works from the primary caret, which itself stays where it is. The preferred column is passed on
// unclamped, and add_cursor_at fits it to the target line: column 12 on a line of 5 characters
// becomes 5.
KeyOutcome EditorState::add_cursor_vertically(bool below) {
  std::size_t line = cursor.caret.line;
  // Without this test, line - 1 would wrap at the first line.
  if (!below && line == 0) return KeyOutcome::Ignored;
  if (below && line + 1 >= buffer.len_lines()) return KeyOutcome::Ignored;
  add_cursor_at(below ? line + 1 : line - 1, cursor.preferred_col);
  return KeyOutcome::Handled;
}

KeyOutcome EditorState::command_char(std::string_view key, const KeyEvent& event, Clipboard& clipboard) {
  // Shortcuts are single bytes, so an empty key or a character of several UTF-8 bytes matches
  // none.
  if (key.size() != 1) return KeyOutcome::Ignored;
  char k = key[0];
  // Shift or Caps Lock may deliver a capital; folding it lets Command+Shift+Z reach the `z` case,
  // where Shift selects redo.
  if (k >= 'A' && k <= 'Z') k = static_cast<char>(k - 'A' + 'a');
  switch (k) {
    case 'a':
      if (event.modifiers.alt) return KeyOutcome::Ignored;
      select_all();
      return KeyOutcome::Handled;
    case 'c': {
      // A masked field gives nothing away.
      if (masked) return KeyOutcome::Ignored;
      // Only the primary cursor's selection is copied; selections at extra cursors do not add to
      // it.
      std::optional<std::string> sel = selected_text();
      if (!sel) return KeyOutcome::Ignored;
      clipboard.set(*sel);
      return KeyOutcome::Handled;
    }
    case 'x': return cut(clipboard);
    case 'v': return paste(clipboard);
    case 'd':
      // Duplicating the line would break a single line in two.
      if (options.single_line) return KeyOutcome::Ignored;
      return edit_outcome(apply_edit_all([](Buffer& b, Cursor& c) {
        return std::optional<EditDelta>(quorvel_widget_text_editor_core::duplicate_line(b, c));
      }));
    case 'y': return history_step(true);
    case 'z': return history_step(event.modifiers.shift);
    case '/': {
      // A view is enough, since apply_edit_all runs the lambda before it returns and options
      // outlives that call.
      std::string_view prefix = options.comment_prefix;
      return edit_outcome(apply_edit_all([prefix](Buffer& b, Cursor& c) {
        return quorvel_widget_text_editor_core::toggle_line_comment(b, c, prefix);
      }));
    }
    default: return KeyOutcome::Ignored;
  }
}

KeyOutcome EditorState::cut(Clipboard& clipboard) {
  // A masked field keeps its text, as for copy: a cut that could not reach the clipboard would
  // only delete (which Delete does), and the Edit menu offers no cut there either.
  if (masked) return KeyOutcome::Ignored;
  std::optional<std::string> sel = selected_text();
  if (!sel) return KeyOutcome::Ignored;
  clipboard.set(*sel);
  // replace_selection has already changed the buffer when it returns the delta; commit_single then
  // records it and raises the revision, so edit_outcome is not used.
  commit_single(quorvel_widget_text_editor_core::replace_selection(buffer, cursor, ""));
  return KeyOutcome::Changed;
}

KeyOutcome EditorState::paste(Clipboard& clipboard) {
  std::optional<std::string> got = clipboard.get();
  // Pasting nothing leaves a selection in place instead of deleting it.
  if (!got || got->empty()) return KeyOutcome::Ignored;
  // Invalid UTF-8 is repaired here, whereas typed and composed text that is invalid is refused
  // whole.
  std::string text = rope::utf8::to_valid(*got);
  if (options.single_line) text = filter::breaks_to_spaces(text);
  commit_single(quorvel_widget_text_editor_core::replace_selection(buffer, cursor, text));
  return KeyOutcome::Changed;
}

KeyOutcome EditorState::history_step(bool redo) {
  // The parser sees every change the step makes, each right after it is made: the deltas
  // themselves for redo, their inverses for undo.
  auto record = [this](const EditDelta& change) { record_parser_edit(change); };
  // The callback has to run between the changes of a step, because record_parser_edit works out
  // byte and row positions from the buffer as it stands at that moment.
  if (!(redo ? undo.redo(buffer, cursor, record) : undo.undo(buffer, cursor, record)))
    return KeyOutcome::Ignored;
  // A step restores the cursor its delta recorded, and a key at several cursors records each
  // as it was passed in: an extra cursor that kept its column while edits at the primary one
  // shortened its line holds a column past the line's end, and undoing the key hands it to the
  // primary cursor. Left so, the caret would stand past the line's end, after a CR LF between
  // the CR and the LF; clamped, it is at the line's end, where every operation reads it.
  cursor.caret = buffer.clamp(cursor.caret);
  if (cursor.anchor) cursor.anchor = buffer.clamp(*cursor.anchor);
  // Each recorded change has already moved the folds along; they are settled once, when the whole
  // step is in the buffer.
  settle_folds();
  ++revision;
  return KeyOutcome::Changed;
}

KeyOutcome EditorState::text_path(const KeyEvent& event) {
  if (!event.text || event.text->empty()) return KeyOutcome::Ignored;
  const std::string& raw = *event.text;
  // Text with a control character is refused whole, not stripped, so nothing of it reaches the
  // buffer.
  if (!rope::utf8::is_valid(raw) || filter::has_control(raw)) return KeyOutcome::Ignored;
  // U+2028 and U+2029 pass the control filter but would break the line.
  std::string text = options.single_line ? filter::breaks_to_spaces(raw) : raw;

  // Pairing needs exactly one character typed at one bare caret. Several cursors, a selection or
  // longer text go to the plain insertion at the end.
  if (options.auto_pair && !options.single_line && extra_cursors.empty() && !cursor.has_selection() &&
      rope::utf8::count_chars(text) == 1) {
    char32_t ch = rope::utf8::decode_at(text, 0);
    std::size_t at = buffer.pos_to_offset(cursor.caret);
    std::optional<char32_t> next = buffer.char_at(at);
    // At offset 0 there is no character before the caret, and at - 1 would wrap.
    std::optional<char32_t> prev = at > 0 ? buffer.char_at(at - 1) : std::nullopt;
    // With the caret inside `()`, typing `)` steps over the closer instead of adding one. Tested
    // before opening, so that the second `"` leaves a pair rather than starting another. The text
    // is unchanged, hence Handled and no new revision.
    if (is_closer(ch) && next == ch) {
      cursor.move_right(buffer, Extend::No);
      return KeyOutcome::Handled;
    }
    std::optional<char32_t> close = closing_of(ch);
    // After a letter or digit a quote is taken for an apostrophe: the one in `don't` stays single.
    bool quote_ok = !is_quote(ch) || !prev || !is_alphanumeric(*prev);
    // An opener typed right before a word is not paired, since its closer would land between the
    // opener and the word.
    bool next_ok = !next || !quorvel_widget_text_editor_core::is_word_char(*next);
    if (close && quote_ok && next_ok) {
      insert_pair(ch, *close);
      return KeyOutcome::Changed;
    }
  }
  // Only typing at a single cursor asks to be merged with the previous undo step; a key at several
  // cursors does not.
  apply_edit_all_co(text, extra_cursors.empty());
  ++revision;
  return KeyOutcome::Changed;
}

// Expects a caret without a selection, as text_path has checked: the delta says that nothing was
// removed, so undo could not bring selected text back.
void EditorState::insert_pair(char32_t open, char32_t close) {
  std::string both;
  rope::utf8::append(both, open);
  rope::utf8::append(both, close);
  // Copied before the caret moves, because the delta must carry the cursor as it was.
  Cursor before = cursor;
  std::size_t at = buffer.pos_to_offset(cursor.caret);
  buffer.insert(at, both);
  // Offsets count characters. With the caret at 7 the pair takes up 7 and 8, and the caret goes to
  // 8, between the two.
  cursor.caret = buffer.offset_to_pos(at + 1);
  cursor.anchor.reset();
  cursor.preferred_col = cursor.caret.col;
  commit_single(EditDelta{
      .cursor_before = before, .cursor_after = cursor, .removed = {}, .inserted = both, .at = at});
}

}  // namespace quorvel_widget_text_editor::state
