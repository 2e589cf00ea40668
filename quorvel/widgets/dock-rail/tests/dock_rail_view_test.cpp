/*
 * Lays out a side rail of three tabs inside a 400 by 300 parent and checks geometry, names, clicks
 * and colours on the mounted nodes. Tabs are found by role and must come back in the order of the
 * items, since both are indexed together. The expected rectangles follow from a rail width of 26
 * and 42 per tab.
 */
#include "dock_rail/dock_rail.hpp"

#include "quorvel_compositor/testing/test_mount.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace quorvel_widget_dock_rail {
namespace {

using quorvel_compositor::Rect;
using quorvel_compositor::Role;

struct Tab {
  std::uint64_t id;
  bool operator==(const Tab&) const = default;
};
struct Dropped {
  std::uint64_t payload;
  bool operator==(const Dropped&) const = default;
};
using Msg = std::variant<Tab, Dropped>;

TEST(DockRailView, SideRailAsMounted) {
  const DockRailPalette palette = DockRailPalette::from_theme(quorvel_theme::Theme::default_theme());
  const std::vector<DockRailItem> items {
    { .label = "tablero", .id = 1 }, { .label = "mundos", .id = 2, .selected = true }, { .label = "ajustes", .id = 3 },
  };
  // The glyph is the tab's id as text, which lets find_text locate it later.
  const auto glyph = [](const DockRailItem& it) {
    return View<Msg>().text(std::to_string(it.id), 12, { 1, 1, 1, 1 });
  };
  std::vector<View<Msg>> kids;
  kids.push_back(dock_rail_view_side<Msg>(
      items, 26, palette, glyph, [](std::uint64_t id) { return Msg { Tab { id } }; },
      [](std::uint64_t p) -> std::optional<Msg> { return Msg { Dropped { p } }; }));
  // The parent is smaller than the window, so the rail's expected height of 300 shows that it
  // fills the parent and not the window.
  const quorvel_compositor::testing::TestMount<Msg> m(
      View<Msg>().size(quorvel_compositor::px(400), quorvel_compositor::px(300)).children(std::move(kids)), 800, 600);

  EXPECT_EQ(*m.rect(1), (Rect { 0, 0, 26, 300 }));
  EXPECT_EQ(m.node(1).background, palette.background);
  const auto tabs = m.find_role(Role::Tab);
  ASSERT_EQ(tabs.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t t = tabs[k];
    EXPECT_EQ(*m.rect(t), (Rect { 0, 42.0f * k, 26, 42 }));
    EXPECT_EQ(m.name(t), items[k].label);
    EXPECT_EQ(m.click(t), Msg { Tab { items[k].id } });
    // An unset pressed state counts as not pressed.
    EXPECT_EQ(m.node(t).semantics->pressed.value_or(false), items[k].selected);
    EXPECT_EQ(m.node(t).hover_background, palette.hover);
    EXPECT_EQ(m.node(t).rare().key, std::optional<std::uint64_t>(items[k].id));  // known by its tab
    EXPECT_EQ(m.node(t).background, items[k].selected ? std::optional(palette.active) : std::nullopt);
    // The indicator slot sits at the window's edge, lit only on the selected tab.
    const std::size_t slot = t + 1;
    // One unit stays free above and below: the second tab starts at 42, so its slot runs from 43
    // to 83.
    EXPECT_EQ(*m.rect(slot), (Rect { 0, 42.0f * k + 1, 3, 40 }));
    EXPECT_EQ(m.node(slot).background, items[k].selected ? std::optional(palette.accent) : std::nullopt);
    // The glyph is centred in its cell.
    const Rect g = *m.rect(*m.find_text(std::to_string(items[k].id)));
    EXPECT_NEAR(g.x + g.w / 2, 13, 0.5);
  }
}

}  // namespace
}  // namespace quorvel_widget_dock_rail
