// Builders shared by the editor tests.
#pragma once

#include "text_editor/state.hpp"

#include <quorvel_entrada/entrada.hpp>
#include <text_editor_core/highlight/tree_cache.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quorvel_widget_text_editor::state::testing {

using quorvel_entrada::Character;
using quorvel_entrada::KeyEvent;
using quorvel_entrada::Modifiers;
using quorvel_entrada::NamedKey;

inline Modifiers none() { return {}; }
inline Modifiers shift() { return {.shift = true}; }
inline Modifiers ctrl() { return {.ctrl = true}; }
inline Modifiers ctrl_shift() { return {.shift = true, .ctrl = true}; }
inline Modifiers ctrl_alt() { return {.ctrl = true, .alt = true}; }
inline Modifiers alt() { return {.alt = true}; }
inline Modifiers meta() { return {.meta = true}; }

inline KeyEvent named(NamedKey k, Modifiers m = {}, std::optional<std::string> text = std::nullopt) {
  return KeyEvent{.key = k, .text = std::move(text), .modifiers = m};
}
// A character key that types its own text.
inline KeyEvent typed(std::string text, Modifiers m = {}) {
  return KeyEvent{.key = Character{text}, .text = text, .modifiers = m};
}
inline KeyEvent released(KeyEvent e) {
  e.state = quorvel_entrada::KeyState::Released;
  return e;
}

inline Cursor caret(std::size_t line, std::size_t col) {
  return Cursor{.anchor = std::nullopt, .caret = Pos{line, col}, .preferred_col = col};
}
inline Cursor selection(Pos anchor, Pos at) {
  return Cursor{.anchor = anchor, .caret = at, .preferred_col = at.col};
}

// An editor holding `text` with the primary cursor as given and a fresh history.
inline EditorState editor(std::string_view text, Cursor c = {}, EditorOptions o = {}) {
  EditorState s = EditorState::with_options(o);
  s.set_text(text);
  s.undo.clear();
  s.cursor = c;
  return s;
}

inline EditorOptions single_line() { return EditorOptions{.single_line = true}; }

// The spans once the fresh parse that settles an incremental one has been taken: what a window
// shows once the keys stop. The wait is long only for a loaded machine.
inline const std::vector<std::vector<quorvel_widget_text_editor_core::highlight::Span>>& settled_spans(
    const EditorState& s, quorvel_widget_text_editor_core::highlight::Language language) {
  (void)s.highlighted_spans(language);
  EXPECT_TRUE(quorvel_widget_text_editor_core::highlight::wait_for_settle(s.tree_owner, language,
                                                                          std::chrono::seconds(120)));
  return s.highlighted_spans(language);
}

}  // namespace quorvel_widget_text_editor::state::testing

namespace quorvel_widget_text_editor_core {
inline void PrintTo(const Pos& p, std::ostream* os) { *os << "(" << p.line << ", " << p.col << ")"; }
}  // namespace quorvel_widget_text_editor_core
