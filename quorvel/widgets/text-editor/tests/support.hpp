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

// The spans once the parse finished off the key and the fresh parse that settles an incremental
// one have been taken, and every row owed coloured: what a window shows once the keys stop. The
// wait is long only for a loaded machine.
inline const std::vector<std::vector<quorvel_widget_text_editor_core::highlight::Span>>& settled_spans(
    const EditorState& s, quorvel_widget_text_editor_core::highlight::Language language) {
  namespace hl = quorvel_widget_text_editor_core::highlight;
  (void)s.highlighted_spans(language);
  // A parse finished off the key is taken first, and may ask for a fresh parse after it.
  for (int round = 0; round < 3 && hl::settle_pending(s.tree_owner, language); ++round) {
    EXPECT_TRUE(hl::wait_for_settle(s.tree_owner, language, std::chrono::seconds(120)));
    (void)s.highlighted_spans(language);
  }
  EXPECT_FALSE(hl::settle_pending(s.tree_owner, language));
  // An idle window is woken while rows are owed, and each of its frames colours a share.
  for (int i = 0; i < 10'000 && hl::rows_owed(s.tree_owner, language) > 0; ++i) (void)s.highlighted_spans(language);
  EXPECT_EQ(hl::rows_owed(s.tree_owner, language), 0u);
  return s.highlighted_spans(language);
}

// Sets the key's budget for a scope, and puts the limits before back after it.
class BudgetFor {
 public:
  explicit BudgetFor(std::chrono::nanoseconds budget) : before_(quorvel_widget_text_editor_core::highlight::parse_limits()) {
    quorvel_widget_text_editor_core::highlight::ParseLimits limits = before_;
    limits.key_budget = budget;
    quorvel_widget_text_editor_core::highlight::set_parse_limits(limits);
  }
  BudgetFor(const BudgetFor&) = delete;
  BudgetFor& operator=(const BudgetFor&) = delete;
  ~BudgetFor() { quorvel_widget_text_editor_core::highlight::set_parse_limits(before_); }

 private:
  quorvel_widget_text_editor_core::highlight::ParseLimits before_;
};

}  // namespace quorvel_widget_text_editor::state::testing

namespace quorvel_widget_text_editor_core {
inline void PrintTo(const Pos& p, std::ostream* os) { *os << "(" << p.line << ", " << p.col << ")"; }
}  // namespace quorvel_widget_text_editor_core
