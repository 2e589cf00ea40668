/*
 * Tests the menu's sizes, placements, keyboard search and shown texts as plain functions, mostly
 * with tables of cases, and then the view tree built from them. The expected numbers follow from
 * rows of 32, separators of 9, a width of 268 and a margin of 4. The view test reads the tree
 * directly, without mounting it.
 */
#include "context_menu/context_menu.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace quorvel_widget_context_menu {
namespace {

ContextMenuItem row(std::string label, bool enabled = true) { return { .label = std::move(label), .enabled = enabled }; }
// Both disabled and a separator, so either flag alone would keep it from being picked.
ContextMenuItem separator() { return { .label = "", .enabled = false, .separator = true }; }

TEST(ContextMenu, PanelSize) {
  const std::vector<ContextMenuItem> items { row("a"), separator(), row("b") };
  EXPECT_EQ(panel_size(false, items).width, 268);
  // The rows make 73, so the panel is 87 high here and 113 with a title.
  EXPECT_EQ(panel_size(false, items).height, 32 + 9 + 32 + 14);
  EXPECT_EQ(panel_size(true, items).height, 32 + 9 + 32 + 40);
  EXPECT_EQ(panel_size(false, {}).height, 14);
}

TEST(ContextMenu, Placement) {
  const std::vector<ContextMenuItem> three { row("a"), row("b"), row("c") };  // 136 high with a title
  std::vector<ContextMenuItem> many(40, row("x"));                          // 1320 high with a title
  struct Case {
    const char* name;
    const std::vector<ContextMenuItem>* items;
    float x, y, vw, vh, appear;
    MenuPlacement at;
  };
  // In the 800 by 600 window the limits are 800 - 268 - 4 = 528 for left, 600 - 136 - 4 = 460 for
  // the top of the short menu, and 600 - 8 = 592 for the height.
  const Case cases[] = {
    { "where it was asked for", &three, 100, 80, 800, 600, 1, { 100, 80, 136 } },
    { "moved left at the right edge", &three, 700, 80, 800, 600, 1, { 528, 80, 136 } },
    { "moved up at the bottom edge", &three, 100, 550, 800, 600, 1, { 100, 460, 136 } },
    { "taller than the window: cut and 4 from the top", &many, 100, 300, 800, 600, 1, { 100, 4, 592 } },
    { "8 lower while appearing", &three, 100, 80, 800, 600, 0, { 100, 88, 136 } },
    { "never below the lowest top while appearing", &three, 100, 550, 800, 600, 0, { 100, 460, 136 } },
    { "a NaN progress is fully shown", &three, 100, 80, 800, 600, NAN, { 100, 80, 136 } },
  };
  for (const Case& c : cases) {
    const MenuPlacement at = place_menu(true, *c.items, c.x, c.y, c.vw, c.vh, c.appear);
    EXPECT_FLOAT_EQ(at.left, c.at.left) << c.name;
    EXPECT_FLOAT_EQ(at.top, c.at.top) << c.name;
    EXPECT_FLOAT_EQ(at.height, c.at.height) << c.name;
  }
}

TEST(ContextMenu, SubmenuPlacement) {
  const std::vector<ContextMenuItem> items {
    row("a"), separator(), row("b").submenu({ row("b1"), row("b2") }),
  };
  struct Case {
    const char* name;
    float x, y, vw, vh, appear;
    MenuPlacement at;
  };
  // Parent row top inside the frame: 33 (with a title) + 32 + 9 = 74; submenu 2 × 32 + 14 = 78.
  const Case cases[] = {
    { "to the right, overlapping by 6", 100, 80, 800, 600, 1, { 362, 154, 78 } },
    { "to the left at the right edge", 600, 80, 800, 600, 1, { 266, 154, 78 } },
    { "kept above the bottom", 100, 500, 800, 600, 1, { 362, 518, 78 } },
    { "8 lower while appearing", 100, 80, 800, 600, 0, { 362, 162, 78 } },
  };
  for (const Case& c : cases) {
    // The main menu is placed first because the submenu hangs on its left and height. It is 113
    // high, so y = 500 is moved up to 483; the submenu would then start at 483 + 74 = 557 and is
    // held at 600 - 78 - 4 = 518.
    const MenuPlacement main = place_menu(true, items, c.x, c.y, c.vw, c.vh, c.appear);
    // Item 2 is the parent, so the title, one row and the separator lie above it.
    const MenuPlacement at = place_submenu(true, items, 2, main, c.y, c.vw, c.vh, c.appear);
    EXPECT_FLOAT_EQ(at.left, c.at.left) << c.name;
    EXPECT_FLOAT_EQ(at.top, c.at.top) << c.name;
    EXPECT_FLOAT_EQ(at.height, c.at.height) << c.name;
  }
}

TEST(ContextMenu, TypeAheadAndEdges) {
  // Indices 0 and 4 share a first letter, 2 is disabled, 5 has no first character and 6 starts
  // outside ASCII.
  const std::vector<ContextMenuItem> items {
    row("Abrir"), separator(), row("Borrar", false), row("bajar"), row("Alejar"), row(""), row("Ábaco"),
  };
  struct Case {
    std::size_t active;
    char32_t ch;
    std::optional<std::size_t> want;
  };
  // Each search begins after the active row. From 99 it begins at index 2, since 99 % 7 is 1, and
  // so meets index 4 before 0.
  const Case cases[] = {
    { NO_ROW, U'a', 4 },  // no active row: starts at index 1, so 0 comes last
    { NO_ROW, U'A', 4 },
    { 4, U'a', 0 },       // wraps round
    { 0, U'a', 4 },
    { 0, U'b', 3 },       // the disabled "Borrar" is skipped
    { 3, U'b', 3 },       // the active row itself last
    { 0, U'á', std::nullopt },  // compared exactly beyond ASCII
    { 0, U'Á', 6 },
    { 0, U'z', std::nullopt },
    { 99, U'a', 4 },      // an active index past the end counts on from 99
  };
  for (const Case& c : cases) EXPECT_EQ(type_ahead(items, c.active, c.ch), c.want) << c.active << " " << int(c.ch);
  EXPECT_EQ(type_ahead({}, NO_ROW, U'a'), std::nullopt);

  EXPECT_EQ(edge_active(items, false), 0u);
  EXPECT_EQ(edge_active(items, true), 6u);
  // With no row to pick, both directions must come back empty instead of giving a default index.
  const std::vector<ContextMenuItem> dead { separator(), row("x", false) };
  EXPECT_EQ(edge_active(dead, false), std::nullopt);
  EXPECT_EQ(edge_active(dead, true), std::nullopt);
}

TEST(ContextMenu, TitleUsesFullCaseMapping) {
  EXPECT_EQ(title_text("Edición"), "EDICIÓN");
  // One letter becomes two, which a mapping from character to character could not do.
  EXPECT_EQ(title_text("straße"), "STRASSE");
  EXPECT_EQ(title_text(""), "");
}

// The glyph counts only under Mark::Glyph; the check mark ignores it, and a missing glyph gives an
// empty text.
TEST(ContextMenu, ShownGlyph) {
  EXPECT_EQ(shown_glyph({ .label = "a", .glyph = "✂", .mark = Mark::Nothing }), "");
  EXPECT_EQ(shown_glyph({ .label = "a", .glyph = "✂", .mark = Mark::Check }), "✓");
  EXPECT_EQ(shown_glyph({ .label = "a", .glyph = "✂", .mark = Mark::Glyph }), "✂");
  EXPECT_EQ(shown_glyph({ .label = "a", .mark = Mark::Glyph }), "");
}

}  // namespace
}  // namespace quorvel_widget_context_menu

namespace quorvel_widget_context_menu {
namespace {

using Msg = std::variant<std::size_t, std::pair<std::size_t, std::size_t>, bool>;

// In the message type an index stands for a picked item and a bool for closing, so the
// alternatives tell the handlers apart.
TEST(ContextMenuView, DisabledRowsTakeNoClickAndNoHover) {
  ContextMenu<Msg> menu {
    .items = { row("Abrir"), separator(), row("Borrar", false) },
    .title = "Menú",
    .on_close = Msg { false },
    .on_pick = std::make_shared<const std::function<Msg(std::size_t)>>([](std::size_t i) { return Msg { i }; }),
    .viewport_w = 800,
    .viewport_h = 600,
  };
  const View<Msg> v = context_menu_view_ex(menu, ContextMenuOpts<Msg> {});
  ASSERT_EQ(v.children().size(), 1u);  // no submenu
  // The way down is the dimming layer, its first frame, the frame's face and then the rows.
  const auto& rows = v.children()[0].children()[0].children();
  ASSERT_EQ(rows.size(), 4u);  // title, three items
  // The title takes place 0, so item i is rows[i + 1].
  EXPECT_EQ(rows[1].on_click(), Msg { std::size_t { 0 } });
  EXPECT_TRUE(rows[1].hover_background().has_value());
  EXPECT_FALSE(rows[3].on_click().has_value());
  EXPECT_FALSE(rows[3].hover_background().has_value());
  // Each row is known across frames by its item.
  EXPECT_EQ(rows[1].rare()->key, std::optional<std::uint64_t>(0));
  // The key is the item's index 2, not its place 3 among the rows, so a title doesn't change it.
  EXPECT_EQ(rows[3].rare()->key, std::optional<std::uint64_t>(2));
}

}  // namespace
}  // namespace quorvel_widget_context_menu
