// The view builders of the context menu (templates over the message type).
#pragma once

#include "context_menu/context_menu.hpp"
#include "panel/single.hpp"
#include "quorvel_icons/icon.hpp"
#include "quorvel_icons/view.hpp"

namespace quorvel_widget_context_menu {

namespace detail {

using quorvel_compositor::Align;
using quorvel_compositor::Justify;
using quorvel_compositor::pct;
using quorvel_compositor::px;
using quorvel_compositor::Role;

// The icon column: the drawn icon for the glyph when there is one, else the glyph as text.
template <Message Msg>
View<Msg> icon_column(const std::string& glyph, vector::Color color) {
  // A lambda called at once picks between two differently built views: a drawn icon in a 15 px
  // square, or the glyph as text.
  View<Msg> inner = [&] {
    if (const auto icon = quorvel_icons::from_glyph(glyph)) {
      return View<Msg>()
          .size(px(15), px(15))
          .children(quorvel_widget_panel::single(quorvel_icons::icon_view<Msg>(*icon, color, 1.6f)));
    }
    return View<Msg>().text(glyph, 13, color);
  }();
  // The column is 24 wide whatever it holds, so labels line up between rows with and without a
  // mark.
  return View<Msg>()
      .width(px(24))
      .align_items(Align::Center)
      .justify_content(Justify::Center)
      .children(quorvel_widget_panel::single(std::move(inner)));
}

}  // namespace detail

// One row: a separator, or an action with its icon, label and shortcut (or submenu arrow).
// `parent` is set for the rows of a submenu.
template <Message Msg>
[[nodiscard]] View<Msg> item_view(std::size_t index, const std::optional<SubmenuParent<Msg>>& parent,
                                  const ContextMenuItem& item, bool active, const SharedFn<Msg(std::size_t)>& on_pick,
                                  const SharedFn<Msg(bool, std::size_t)>& on_hover, const ContextMenuPalette& palette) {
  using detail::pct;
  using detail::px;
  // Separators leave here, before a role, key or handler is set. Their height must agree with
  // row_height, which the placement sums up.
  if (item.separator) {
    return View<Msg>()
        .size(pct(100), px(SEPARATOR_HEIGHT))
        .padding_sides(0, 12, 0, 39)
        .align_items(detail::Align::Center)
        .justify_content(detail::Justify::Center)
        .children(quorvel_widget_panel::single(View<Msg>().size(pct(100), px(1)).background(palette.separator)));
  }

  // A disabled row doesn't light up even when the application makes it the active one.
  const bool lit = active && item.enabled;
  vector::Color label = palette.text;
  vector::Color shortcut = palette.shortcut;
  // A check mark has the accent colour whether or not its row is active.
  vector::Color icon = item.mark == Mark::Check || lit ? palette.accent : palette.glyph;
  // The order of the cases matters. Disabled mutes all three colours. Destructive comes before
  // lit, so an active destructive row keeps its danger label and plain shortcut colour, while its
  // icon, bar and fill are those of an active row.
  if (!item.enabled) {
    label = shortcut = icon = palette.disabled;
  } else if (item.destructive) {
    label = palette.danger;
  } else if (lit) {
    label = shortcut = palette.text_active;
  }

  std::vector<View<Msg>> children;
  // The bar takes its 3 px even when it has no fill, so the label doesn't shift when the row
  // becomes active.
  View<Msg> bar = View<Msg>().size(px(3), pct(55)).radius(2);
  if (lit) bar = std::move(bar).background(palette.accent);
  children.push_back(std::move(bar));
  children.push_back(detail::icon_column<Msg>(shown_glyph(item), icon));
  children.push_back(View<Msg>().text_aligned(item.label, 12.5f, label, 0).grow(1).shrink(1));
  // The arrow takes the shortcut's place, so an item with children doesn't show its own shortcut.
  View<Msg> end = item.children.empty() ? View<Msg>().text_aligned(item.shortcut.value_or(""), 11, shortcut, 2)
                                        : View<Msg>().text_aligned("›", 11, label, 2);
  children.push_back(std::move(end).min_width(px(58)));

  View<Msg> row = View<Msg>()
                      .size(pct(100), px(ROW_HEIGHT))
                      .padding_sides(0, 12, 0, 10)
                      .gap(10)
                      .shrink(1)
                      .align_items(detail::Align::Center)
                      .radius(6)
                      .role(detail::Role::MenuItem)
                      .aria_label(item.label)
                      .aria_disabled(!item.enabled)
                      .key(index)  // known by its item across frames
                      .children(std::move(children));
  if (lit) row = std::move(row).background(palette.row_active);
  // Disabled rows stop here, without hover fill or handlers.
  if (!item.enabled) return row;
  // The hover fill also makes the row a target of pointer enter and leave.
  row = std::move(row).hover_background(palette.row_hover);
  // Submenu rows send the pair (parent index, own index) and return before the hover callable is
  // looked at.
  if (parent) {
    if (parent->on_pick_sub) row = std::move(row).on_click((*parent->on_pick_sub)(parent->index, index));
    return row;
  }
  // The message is made while the view is built, not at the click, so the callable runs for every
  // enabled top-level row on each build and should only construct a message.
  if (on_pick) row = std::move(row).on_click((*on_pick)(index));
  if (on_hover) row = std::move(row).on_pointer_enter((*on_hover)(!item.children.empty(), index));
  return row;
}

// The menu frame: 268 wide at (x, y), its border colour around the panel face.
template <Message Msg>
[[nodiscard]] View<Msg> panel_container(float x, float y, float height, std::vector<View<Msg>> children,
                                        const ContextMenuPalette& palette) {
  using detail::pct;
  using detail::px;
  // The radius is 1 less than the frame's because the face sits inside the frame's 1 px padding.
  // That 1 and the 6 px of padding here make 7 above and 7 below the rows: the 14 in panel_size
  // and the 7 in place_submenu. Change them together.
  View<Msg> face = View<Msg>()
                       .column()
                       .size(pct(100), pct(100))
                       .padding(6)
                       .grow(1)
                       .shrink(1)
                       .radius(palette.radius - 1)
                       .paint_with(quorvel_widget_panel::panel_signature_painter(palette.panel_style))
                       .children(std::move(children));
  return View<Msg>()
      .absolute(x, y)
      .size(px(PANEL_WIDTH), px(height))
      .padding(1)
      .shrink(1)
      .background(palette.border)
      .radius(palette.radius)
      .shadow({ .color = { 0, 0, 0, 0.2196f }, .blur = 18, .offset_x = 0, .offset_y = 7, .spread = -2 })
      // A click on the menu itself stays there: it neither picks nor closes.
      .on_click_at([](float, float, float, float) -> std::optional<Msg> { return std::nullopt; })
      .children(quorvel_widget_panel::single(std::move(face)));
}

// Builds the rows, places the main frame, adds the submenu's frame when one is open, and puts them
// in a window-filling layer whose click sends on_close. The same progress drives the layer's alpha
// and the frames' slide.
template <Message Msg>
[[nodiscard]] View<Msg> context_menu_view_ex(const ContextMenu<Msg>& menu, const ContextMenuOpts<Msg>& opts) {
  using detail::pct;
  using detail::px;
  const ContextMenuPalette& p = menu.palette;
  const bool has_title = menu.title.has_value();
  const float t = quorvel_widget_panel::appear_progress(opts.appear);

  std::vector<View<Msg>> rows;
  if (has_title) {
    // The title row's 26 px are the difference between 40 and 14 in panel_size. With the 7 px of
    // border and padding above it, the first item begins at 33.
    rows.push_back(View<Msg>()
                       .size(pct(100), px(26))
                       .padding_sides(2, 12, 0, 41)
                       .align_items(detail::Align::Center)
                       .children(quorvel_widget_panel::single(View<Msg>().text_aligned(title_text(*menu.title), 9.5f, p.title, 0))));
  }
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    // The index counts separators and disabled rows too, so it fits menu.items directly. NO_ROW
    // equals no index and leaves every row inactive.
    rows.push_back(item_view<Msg>(i, std::nullopt, menu.items[i], i == menu.active, menu.on_pick, opts.on_hover, p));
  }

  const MenuPlacement main = place_menu(has_title, menu.items, menu.x, menu.y, menu.viewport_w, menu.viewport_h, t);
  std::vector<View<Msg>> frames;
  frames.push_back(panel_container<Msg>(main.left, main.top, main.height, std::move(rows), p));

  // The range test has to come before the item is read. An index past the end, a missing callable
  // or an item without children simply shows no submenu.
  if (opts.open_submenu && opts.on_pick_sub && *opts.open_submenu < menu.items.size() &&
      !menu.items[*opts.open_submenu].children.empty()) {
    const std::size_t parent = *opts.open_submenu;
    const std::vector<ContextMenuItem>& subs = menu.items[parent].children;
    const std::optional<SubmenuParent<Msg>> owner = SubmenuParent<Msg> { parent, opts.on_pick_sub };
    std::vector<View<Msg>> sub_rows;
    // No submenu row is drawn as active, and the top-level callables are left empty because clicks
    // go through `owner`.
    for (std::size_t j = 0; j < subs.size(); ++j) sub_rows.push_back(item_view<Msg>(j, owner, subs[j], false, {}, {}, p));
    // Takes menu.y, not main.top: main.top already holds the slide of the appear progress, and
    // place_submenu adds that itself.
    const MenuPlacement sub =
        place_submenu(has_title, menu.items, parent, main, menu.y, menu.viewport_w, menu.viewport_h, t);
    frames.push_back(panel_container<Msg>(sub.left, sub.top, sub.height, std::move(sub_rows), p));
  }

  return View<Msg>()
      .size(pct(100), pct(100))
      .background(p.scrim)
      .alpha(t)
      .role(detail::Role::Button)
      .aria_label("Cerrar el menú")
      .on_click(menu.on_close)
      .children(std::move(frames));
}

}  // namespace quorvel_widget_context_menu
