// The multi-cursor loop shared by every key that edits.
#include "text_editor/state.hpp"

#include <text_editor_core/ops.hpp>

#include <rope/utf8.hpp>

#include <algorithm>

namespace quorvel_widget_text_editor::state {
namespace {

using quorvel_widget_text_editor_core::Coalesce;

// Where an offset lands after [at, at + removed) was replaced by `inserted` characters:
// offsets at or after the edit follow it, those inside the removed run end up after the
// inserted text.
std::size_t follow(std::size_t offset, std::size_t at, std::size_t removed, std::size_t inserted) {
  if (offset < at) return offset;
  if (offset >= at + removed) return offset - removed + inserted;
  return at + inserted;
}

// A cursor of the loop held as offsets, so the edits at other cursors can move it.
struct Passed {
  Cursor* cursor;
  std::size_t caret;
  std::optional<std::size_t> anchor;
};

}  // namespace

bool EditorState::apply_edit_all(const EditOp& op, Coalesce coalesce) {
  // Every cursor as offsets, so each edit can move the carets and anchors it shifts, those of
  // cursors still to come included (a caret inside a selection that an edit replaced).
  std::vector<Passed> order;
  order.reserve(extra_cursors.size() + 1);
  auto entry = [&](Cursor& c) {
    std::optional<std::size_t> anchor;
    if (c.anchor) anchor = buffer.pos_to_offset(*c.anchor);
    order.push_back(Passed{.cursor = &c, .caret = buffer.pos_to_offset(c.caret), .anchor = anchor});
  };
  entry(cursor);
  for (Cursor& c : extra_cursors) entry(c);
  // From the end of the text towards its start, by where each cursor's selection ends: a
  // selection is replaced before a caret inside it types, so that keystroke lands after the
  // replacement instead of being replaced with the selection.
  auto end_of = [](const Passed& p) { return p.anchor ? std::max(p.caret, *p.anchor) : p.caret; };
  std::stable_sort(order.begin(), order.end(),
                   [&](const Passed& a, const Passed& b) { return end_of(a) > end_of(b); });

  // Puts a cursor where its offsets now lie. An edit may change the line of an offset it did
  // not move (a break replaced by another character), so every position is checked against its
  // offset; one that still names it is left as it is, and the preferred column only changes
  // with the caret.
  auto place = [this](Cursor& c, const Passed& p) {
    auto at = [this](Pos pos, std::size_t offset) {
      const bool names_it = pos.line < buffer.len_lines() && pos.col <= buffer.line_len_chars(pos.line) &&
                            buffer.pos_to_offset(pos) == offset;
      return names_it ? pos : buffer.offset_to_pos(offset);
    };
    const Pos caret = at(c.caret, p.caret);
    std::optional<Pos> anchor;
    if (p.anchor) anchor = at(c.anchor.value_or(caret), *p.anchor);
    if (caret != c.caret) c.preferred_col = caret.col;
    c.caret = caret;
    c.anchor = anchor;
  };
  bool changed = false;
  for (std::size_t i = 0; i < order.size(); ++i) {
    Cursor& c = *order[i].cursor;
    if (changed) place(c, order[i]);
    if (std::optional<EditDelta> d = op(buffer, c)) {
      std::size_t removed = rope::utf8::count_chars(d->removed);
      std::size_t inserted = rope::utf8::count_chars(d->inserted);
      // A cursor still to come keeps a caret or anchor at the edit's start before the new text;
      // one already passed lies after the edit and follows it. An offset that so lands right
      // after the CR an edit wrote before an LF (to keep a lone CR apart from it) lies inside
      // that pair, which `place` reads as the end of the line before it: where the cursor was,
      // before the break.
      auto moved = [&](std::size_t k, std::size_t offset) {
        return k > i && offset <= d->at ? offset : follow(offset, d->at, removed, inserted);
      };
      for (std::size_t k = 0; k < order.size(); ++k) {
        if (k == i) continue;
        Passed& p = order[k];
        p.caret = moved(k, p.caret);
        if (p.anchor) p.anchor = moved(k, *p.anchor);
      }
      record_parser_edit(*d);
      // One key is one undo step, however many cursors it edits.
      if (changed) {
        undo.push_joined(std::move(*d));
      } else {
        undo.push_coalesce(std::move(*d), coalesce);
      }
      changed = true;
    }
    order[i].caret = buffer.pos_to_offset(c.caret);
    order[i].anchor.reset();
    if (c.anchor) order[i].anchor = buffer.pos_to_offset(*c.anchor);
  }
  if (changed) {
    for (const Passed& p : order) place(*p.cursor, p);
    settle_folds();
  }
  dedupe_cursors();
  return changed;
}

bool EditorState::apply_edit_all_co(std::string_view text, bool coalesce) {
  std::string owned(text);
  return apply_edit_all(
      [&owned](Buffer& b, Cursor& c) {
        return std::optional<EditDelta>(quorvel_widget_text_editor_core::replace_selection(b, c, owned));
      },
      coalesce ? Coalesce::Yes : Coalesce::No);
}

void EditorState::apply_move_all(const MoveOp& op) {
  op(cursor);
  for (Cursor& c : extra_cursors) op(c);
  dedupe_cursors();
}

}  // namespace quorvel_widget_text_editor::state
