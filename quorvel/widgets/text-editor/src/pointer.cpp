// Clicks, selection by pointer and the input method's composition.
#include "text_editor/state.hpp"

#include "text_editor/text_filter.hpp"

#include <rope/utf8.hpp>

#include <algorithm>

namespace quorvel_widget_text_editor::state {
namespace {

// The limit is inclusive: a press exactly 450 ms after the last one still continues the series.
constexpr auto MULTI_CLICK = std::chrono::milliseconds(450);

}  // namespace

// Counts quick presses 1, 2, 3 and then starts over: a fourth gives 3 % 3 + 1 = 1 and sets the
// caret again.
void EditorState::register_click_at(std::size_t line, std::size_t col, Instant at) {
  bool continues = false;
  if (last_click && last_click->at) {
    // Measured from the previous press to this one, never negative.
    auto since = at > *last_click->at ? at - *last_click->at : Instant::duration::zero();
    // Subtracts the smaller column from the larger, as the unsigned difference would otherwise
    // wrap. One column of drift is allowed.
    std::size_t gap = col > last_click->col ? col - last_click->col : last_click->col - col;
    continues = since <= MULTI_CLICK && line == last_click->line && gap <= 1;
  }
  click_count = continues ? click_count % 3 + 1 : 1;
  // Each press is compared with the one just before it, not with the first of the series.
  last_click = LastClick{.at = at, .line = line, .col = col};
  drag.active = 0;
  if (click_count == 1) {
    set_caret_at(line, col);
  } else if (masked) {
    // Word boundaries would tell how the hidden text is made up.
    select_all();
  } else if (click_count == 2) {
    select_word_at(line, col);
  } else {
    select_paragraph_at(line, col);
  }
}

void EditorState::register_click(std::size_t line, std::size_t col) {
  register_click_at(line, col, std::chrono::steady_clock::now());
}

void EditorState::set_caret_at(std::size_t line, std::size_t col) {
  cursor.set_caret(buffer, line, col);
  // Direction 0 looks below the guard line first and above it only if nothing is free there.
  if (!guard_lines.empty()) snap_cursor_off_guard(cursor, buffer, guard_lines, 0);
}

void EditorState::extend_selection_to(std::size_t line, std::size_t col) {
  const Pos p = buffer.clamp(Pos{.line = line, .col = col});
  // Set only once, so later calls move the caret while the fixed end stays, even when the pointer
  // crosses it.
  if (!cursor.anchor) cursor.anchor = cursor.caret;
  cursor.caret = p;
  cursor.preferred_col = p.col;
}

void EditorState::select_word_at(std::size_t line, std::size_t col) {
  cursor = Cursor::select_word(buffer, line, col);
}

void EditorState::select_paragraph_at(std::size_t line, std::size_t col) {
  cursor = Cursor::select_paragraph(buffer, line, col);
}

KeyOutcome EditorState::apply_ime_event(const quorvel_entrada::ImeEvent& event) {
  namespace ime = quorvel_entrada::ime;
  // Handled tells the caller that a visible composition went away; without one there is nothing to
  // report.
  auto drop = [&] {
    bool had = preedit.has_value();
    preedit.reset();
    return had ? KeyOutcome::Handled : KeyOutcome::Ignored;
  };
  if (std::holds_alternative<ime::Enabled>(event)) return KeyOutcome::Ignored;
  if (std::holds_alternative<ime::Disabled>(event)) return drop();
  if (const auto* p = std::get_if<ime::Preedit>(&event)) {
    if (!rope::utf8::is_valid(p->text)) return KeyOutcome::Ignored;
    if (p->text.empty()) return drop();
    preedit = Preedit{.text = p->text, .cursor = p->cursor};
    return KeyOutcome::Handled;
  }
  const auto& commit = std::get<ime::Commit>(event);
  // Text that is not UTF-8 is refused whole; the composition stays as it was.
  if (!rope::utf8::is_valid(commit.text)) return KeyOutcome::Ignored;
  // The outcome is kept because a commit that filters down to nothing may still have ended a
  // composition.
  KeyOutcome dropped = drop();
  std::string text = commit.text;
  if (options.single_line) text = filter::without_controls(filter::breaks_to_spaces(text));
  if (text.empty()) return dropped;
  // Committed text does not ask to be merged with the undo step before it.
  if (!apply_edit_all_co(text, false)) return KeyOutcome::Ignored;
  ++revision;
  return KeyOutcome::Changed;
}

}  // namespace quorvel_widget_text_editor::state
