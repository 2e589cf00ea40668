/*
 * Builds the rows of an edit menu from a set of flags and answers questions about them by row
 * index. Rows and actions are appended in pairs, so one index addresses both lists. Looking up an
 * action, stepping with the keyboard and listing the rows each rebuild them from the flags, and
 * nothing is kept between calls. The flags decide only which rows are enabled, not their number or
 * order, so an index keeps its meaning when the flags change.
 */
#include "edit_menu/menu.hpp"

namespace quorvel_widget_edit_menu {
namespace {

ContextMenuItem action_row(const char* label, const char* glyph, const char* shortcut, bool enabled,
                           bool destructive = false) {
  return ContextMenuItem {
    .label = label,
    .shortcut = shortcut,
    .glyph = glyph,
    .children = {},
    .enabled = enabled,
    .separator = false,
    .destructive = destructive,
    .mark = quorvel_widget_context_menu::Mark::Glyph,
  };
}

ContextMenuItem separator_row() {
  return ContextMenuItem { .label = "", .enabled = false, .separator = true };
}

}  // namespace

Entries entries(const EditFlags& f) {
  // Masking blocks only the two actions that would put the selection on the clipboard; Eliminar
  // below tests has_selection alone and stays enabled.
  const bool copyable = f.has_selection && !f.masked;
  Entries e;
  // A separator has to push an empty action too: without it the later actions would slide down,
  // and row 3, Cortar, would read Copy.
  auto add = [&e](ContextMenuItem row, std::optional<EditAction> action) {
    e.rows.push_back(std::move(row));
    e.actions.push_back(action);
  };
  add(action_row("Deshacer", "↩", "Ctrl+Z", f.can_undo), EditAction::Undo);
  add(action_row("Rehacer", "↪", "Ctrl+Y", f.can_redo), EditAction::Redo);
  add(separator_row(), std::nullopt);
  add(action_row("Cortar", "✂", "Ctrl+X", copyable), EditAction::Cut);
  add(action_row("Copiar", "⧉", "Ctrl+C", copyable), EditAction::Copy);
  add(action_row("Pegar", "⎘", "Ctrl+V", f.can_paste), EditAction::Paste);
  add(action_row("Eliminar", "✗", "Supr", f.has_selection, true), EditAction::Delete);
  add(separator_row(), std::nullopt);
  add(action_row("Seleccionar todo", "❐", "Ctrl+A", f.has_text), EditAction::SelectAll);
  return e;
}

std::vector<ContextMenuItem> edit_menu_items(const EditFlags& flags) { return entries(flags).rows; }

std::optional<EditAction> edit_menu_action_at(const EditFlags& flags, int row) {
  const Entries e = entries(flags);
  if (row < 0 || static_cast<std::size_t>(row) >= e.rows.size()) return std::nullopt;
  const ContextMenuItem& item = e.rows[static_cast<std::size_t>(row)];
  // The action list holds an action even for a disabled row, so the enabled state has to be
  // checked before reading it.
  if (item.separator || !item.enabled) return std::nullopt;
  return e.actions[static_cast<std::size_t>(row)];
}

int edit_menu_step(const EditFlags& flags, int current, int step) {
  const std::vector<ContextMenuItem> rows = edit_menu_items(flags);
  const int n = static_cast<int>(rows.size());
  if (n == 0) return -1;
  int at = current;
  // An index outside the rows starts just beyond one end, so the first step lands on an end row:
  // with nine rows, step -1 goes from 9 to 8, and step 1 from -1 to 0.
  if (current < 0 || current >= n) at = step < 0 ? n : -1;
  // At most n tries, so the loop ends when no row is enabled. With a step of 1 or -1 the current
  // row comes last, so a sole enabled row gives itself back.
  for (int k = 0; k < n; ++k) {
    at += step;
    if (at < 0) at = n - 1;
    else if (at >= n) at = 0;
    const ContextMenuItem& row = rows[static_cast<std::size_t>(at)];
    if (row.enabled && !row.separator) return at;
  }
  return -1;
}

quorvel_widget_context_menu::ContextMenuPalette edit_menu_palette(const quorvel_theme::Theme& t) {
  // With accent_line at 0, paint_panel draws no hairline, so the accent inside panel_style has no
  // visible effect.
  return quorvel_widget_context_menu::ContextMenuPalette {
    .panel = t.bg_panel,
    .row_hover = t.bg_row_hover,
    .row_active = t.bg_selected,
    .text = t.fg_text,
    .text_active = t.fg_text,
    .shortcut = t.fg_muted,
    .disabled = t.fg_muted,
    .danger = t.fg_destructive,
    .title = t.fg_muted,
    .glyph = t.fg_muted,
    .accent = t.accent,
    .border = t.border,
    .separator = t.border,
    .scrim = quorvel_widget_panel::MENU_SCRIM,
    .panel_style = { .base = t.bg_panel, .accent = t.accent, .radius = 10.0, .accent_line = 0.0f, .shade = 0.03f },
    .radius = 10.0,
  };
}

}  // namespace quorvel_widget_edit_menu
