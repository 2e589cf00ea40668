// The multi-cursor loop shared by every key that edits.
#include "text_editor/state.hpp"

#include <text_editor_core/ops.hpp>

#include <rope/utf8.hpp>

#include <algorithm>

namespace text_editor {
namespace {

using text_editor_core::Coalesce;

// Where an offset lands after [at, at + removed) was replaced by `inserted` characters:
// offsets at or after the edit follow it, those inside the removed run end up after the
// inserted text.
std::size_t follow(std::size_t offset, std::size_t at, std::size_t removed, std::size_t inserted) {
  if (offset < at) return offset;
  if (offset >= at + removed) return offset - removed + inserted;
  return at + inserted;
}

// A cursor already passed by the loop, held as offsets so later edits can move it.
struct Passed {
  Cursor* cursor;
  std::size_t caret;
  std::optional<std::size_t> anchor;
  bool moved{false};
};

}  // namespace

bool EditorState::apply_edit_all(const EditOp& op, Coalesce coalesce) {
  struct Entry {
    Cursor* cursor;
    std::size_t offset;
  };
  std::vector<Entry> order;
  order.reserve(extra_cursors.size() + 1);
  order.push_back({&cursor, buffer.pos_to_offset(cursor.caret)});
  for (Cursor& c : extra_cursors) order.push_back({&c, buffer.pos_to_offset(c.caret)});
  std::stable_sort(order.begin(), order.end(),
                   [](const Entry& a, const Entry& b) { return a.offset > b.offset; });

  bool changed = false;
  std::vector<Passed> passed;
  passed.reserve(order.size());
  for (const Entry& e : order) {
    Cursor& c = *e.cursor;
    if (std::optional<EditDelta> d = op(buffer, c)) {
      std::size_t removed = rope::utf8::count_chars(d->removed);
      std::size_t inserted = rope::utf8::count_chars(d->inserted);
      for (Passed& p : passed) {
        std::size_t caret = follow(p.caret, d->at, removed, inserted);
        std::optional<std::size_t> anchor;
        if (p.anchor) anchor = follow(*p.anchor, d->at, removed, inserted);
        p.moved = p.moved || caret != p.caret || anchor != p.anchor;
        p.caret = caret;
        p.anchor = anchor;
      }
      record_parser_edit(*d);
      undo.push_coalesce(std::move(*d), coalesce);
      changed = true;
    }
    std::optional<std::size_t> anchor;
    if (c.anchor) anchor = buffer.pos_to_offset(*c.anchor);
    passed.push_back(Passed{.cursor = &c, .caret = buffer.pos_to_offset(c.caret), .anchor = anchor});
  }
  for (const Passed& p : passed) {
    if (!p.moved) continue;
    p.cursor->caret = buffer.offset_to_pos(p.caret);
    p.cursor->anchor.reset();
    if (p.anchor) p.cursor->anchor = buffer.offset_to_pos(*p.anchor);
    p.cursor->preferred_col = p.cursor->caret.col;
  }
  dedupe_cursors();
  return changed;
}

bool EditorState::apply_edit_all_co(std::string_view text, bool coalesce) {
  std::string owned(text);
  return apply_edit_all(
      [&owned](Buffer& b, Cursor& c) {
        return std::optional<EditDelta>(text_editor_core::replace_selection(b, c, owned));
      },
      coalesce ? Coalesce::Yes : Coalesce::No);
}

void EditorState::apply_move_all(const MoveOp& op) {
  op(cursor);
  for (Cursor& c : extra_cursors) op(c);
  dedupe_cursors();
}

}  // namespace text_editor
