// The Edit menu's rows (Undo, Redo, Cut, Copy, Paste, Delete, Select all, with separators),
// enabled by the field's `EditFlags`, the context menu that shows them, and keyboard
// navigation over the rows.
#pragma once

#include "context_menu/context_menu.hpp"
#include "edit_menu/actions.hpp"
#include "panel/panel.hpp"
#include "quorvel_theme/theme.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace quorvel_widget_edit_menu {

using quorvel_widget_context_menu::ContextMenu;
using quorvel_widget_context_menu::ContextMenuItem;
using quorvel_compositor::Message;

struct Entries {
  std::vector<ContextMenuItem> rows;
  std::vector<std::optional<EditAction>> actions;  // in step with the rows; none on separators
};

// The nine rows and their actions.
[[nodiscard]] Entries entries(const EditFlags& flags);
[[nodiscard]] std::vector<ContextMenuItem> edit_menu_items(const EditFlags& flags);

// The action of `row` when it exists, is not a separator and is enabled.
[[nodiscard]] std::optional<EditAction> edit_menu_action_at(const EditFlags& flags, int row);
// The next row from `current` (−1 for none) by `step` (+1 or −1) that can be picked,
// wrapping; −1 when none can.
[[nodiscard]] int edit_menu_step(const EditFlags& flags, int current, int step);

// The context menu's colours from a theme, the scrim at the one menu scrim alpha.
[[nodiscard]] quorvel_widget_context_menu::ContextMenuPalette edit_menu_palette(const quorvel_theme::Theme& theme);

inline constexpr const char* EDIT_MENU_TITLE = "Edición";

// The Edit menu at the pointer's window position (x, y). Picking a row gives `wrap(action)`;
// a pick that maps to no action (a separator, or an index past the rows) closes the menu.
template <Message Msg, class Wrap>
  requires std::is_invocable_r_v<Msg, Wrap&, EditAction>
[[nodiscard]] ContextMenu<Msg> edit_context_menu(float x, float y, float viewport_w, float viewport_h,
                                                 const quorvel_theme::Theme& theme, const EditFlags& flags,
                                                 Wrap wrap, Msg close) {
  Entries e = entries(flags);
  auto actions = std::make_shared<const std::vector<std::optional<EditAction>>>(std::move(e.actions));
  auto on_pick = std::make_shared<const std::function<Msg(std::size_t)>>(
      [actions, wrap = std::move(wrap), close](std::size_t i) mutable -> Msg {
        if (i < actions->size() && (*actions)[i]) return wrap(*(*actions)[i]);
        return close;
      });
  return ContextMenu<Msg> {
    .items = std::move(e.rows),
    .title = EDIT_MENU_TITLE,
    .on_close = std::move(close),
    .on_pick = std::move(on_pick),
    .x = x,
    .y = y,
    .viewport_w = viewport_w,
    .viewport_h = viewport_h,
    .active = quorvel_widget_context_menu::NO_ROW,
    .palette = edit_menu_palette(theme),
  };
}

}  // namespace quorvel_widget_edit_menu
