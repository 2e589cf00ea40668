// A floating menu of actions with an optional title, separators, check marks, icons, shortcut
// hints and one level of submenus, over a dimming layer that closes it. A view builder without
// state, generic over the application's message type: the menu's position, active row, open
// submenu and appear progress are the application's, passed in every frame.
#pragma once

#include "panel/panel.hpp"
#include "quorvel_compositor/view.hpp"
#include "vector/brush.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel_widget_context_menu {

using quorvel_compositor::Message;
using quorvel_compositor::SharedFn;
using quorvel_compositor::View;

// What a row's icon column shows.
enum class Mark : std::uint8_t { Nothing = 0, Check = 1, Glyph = 2 };

struct ContextMenuItem {
  std::string label;
  std::optional<std::string> shortcut {};  // shown at the right end, e.g. "Ctrl+Z"
  std::optional<std::string> glyph {};     // shown when `mark` is Glyph
  std::vector<ContextMenuItem> children {};  // a submenu; empty for a plain action
  bool enabled { true };      // a disabled row is muted, announced as disabled and yields nothing
  bool separator { false };   // a divider line and nothing else
  bool destructive { false }; // the label in the danger colour
  Mark mark { Mark::Nothing };

  // The item with `children` as its submenu (the old ones are dropped).
  [[nodiscard]] ContextMenuItem submenu(std::vector<ContextMenuItem> c) && {
    children = std::move(c);
    return std::move(*this);
  }
};

struct ContextMenuPalette {
  vector::Color panel {};        // the panel colour; the face itself comes from `panel_style`
  vector::Color row_hover {};    // enabled row under the pointer
  vector::Color row_active {};   // active row
  vector::Color text {};
  vector::Color text_active {};  // label and shortcut of the active row
  vector::Color shortcut {};
  vector::Color disabled {};
  vector::Color danger {};       // label of a destructive row
  vector::Color title {};
  vector::Color glyph {};        // icon column
  vector::Color accent {};       // icon column of the active or checked row, active bar
  vector::Color border {};       // menu frame
  vector::Color separator {};
  vector::Color scrim {};
  quorvel_widget_panel::PanelStyle panel_style {};
  double radius { 10 };  // frame corner radius
};

inline constexpr std::size_t NO_ROW = std::numeric_limits<std::size_t>::max();

template <Message Msg>
struct ContextMenu {
  std::vector<ContextMenuItem> items {};
  std::optional<std::string> title {};
  Msg on_close;                          // a click outside the menu
  SharedFn<Msg(std::size_t)> on_pick {};  // from a top-level item index
  float x { 0 };  // where the menu wants its top-left corner, window pixels
  float y { 0 };
  float viewport_w { 0 };
  float viewport_h { 0 };
  std::size_t active { NO_ROW };  // the keyboard-active row
  ContextMenuPalette palette {};
};

template <Message Msg>
struct ContextMenuOpts {
  std::optional<std::size_t> open_submenu {};                // the item whose submenu shows
  SharedFn<Msg(std::size_t, std::size_t)> on_pick_sub {};    // (parent index, child index)
  SharedFn<Msg(bool, std::size_t)> on_hover {};              // (has submenu, item index)
  float appear { 1 };
};

// For a submenu row: its parent's index and the callable its click goes through.
template <Message Msg>
struct SubmenuParent {
  std::size_t index { 0 };
  SharedFn<Msg(std::size_t, std::size_t)> on_pick_sub {};
};

inline constexpr float PANEL_WIDTH = 268;
inline constexpr float ROW_HEIGHT = 32;
inline constexpr float SEPARATOR_HEIGHT = 9;

[[nodiscard]] inline float row_height(const ContextMenuItem& item) {
  return item.separator ? SEPARATOR_HEIGHT : ROW_HEIGHT;
}

struct PanelSize {
  float width { 0 };
  float height { 0 };
};
// 268 wide; the rows' heights plus 40 with a title (its 26-high row included) or 14 without.
[[nodiscard]] PanelSize panel_size(bool has_title, std::span<const ContextMenuItem> items);

// Where the main frame and, when shown, the submenu frame sit.
struct MenuPlacement {
  float left { 0 };
  float top { 0 };
  float height { 0 };
};
[[nodiscard]] MenuPlacement place_menu(bool has_title, std::span<const ContextMenuItem> items, float x, float y,
                                       float viewport_w, float viewport_h, float appear);
// The submenu of item `parent` of a menu placed at `main` (asked for at `y`).
[[nodiscard]] MenuPlacement place_submenu(bool has_title, std::span<const ContextMenuItem> items, std::size_t parent,
                                          const MenuPlacement& main, float y, float viewport_w, float viewport_h,
                                          float appear);

// The next row after `active` (from the start when none), wrapping, that can be picked and
// whose label starts with `ch` (ASCII letters folded to lower case).
[[nodiscard]] std::optional<std::size_t> type_ahead(std::span<const ContextMenuItem> items, std::size_t active,
                                                    char32_t ch);
// The first (or last) row that can be picked.
[[nodiscard]] std::optional<std::size_t> edge_active(std::span<const ContextMenuItem> items, bool from_end);

// The title as shown: upper case by the full Unicode mapping.
[[nodiscard]] std::string title_text(std::string_view title);

// What the icon column shows as text: "", "✓" or the glyph.
[[nodiscard]] std::string shown_glyph(const ContextMenuItem& item);

}  // namespace quorvel_widget_context_menu

#include "context_menu/detail/views.hpp"
