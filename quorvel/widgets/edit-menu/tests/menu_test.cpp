/*
 * Checks the edit menu at three levels: the row and action tables computed from the flags, the
 * menu value with its pick callback, and the mounted view with its semantics, clicks and hit
 * testing. Messages are either an action or a close request, so the tests can tell a pick from a
 * dismissal and both from no message at all. The same row numbers, 0 to 8 with separators at 2 and
 * 7, run through the table and callback tests.
 */
#include "edit_menu/menu.hpp"

#include "quorvel_compositor/render/hit.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace quorvel_widget_edit_menu {
namespace {

// The defaulted comparison lets whole messages be compared, action included, once they are wrapped
// in the variant.
struct Act {
  EditAction action;
  bool operator==(const Act&) const = default;
};
struct Close {
  bool operator==(const Close&) const = default;
};
using Msg = std::variant<Act, Close>;

// Reduces the menu to one bit per row, in row order, so that a case can state the whole menu as a
// list of nine values.
std::vector<bool> enabled(const EditFlags& f) {
  std::vector<bool> out;
  for (const ContextMenuItem& row : edit_menu_items(f)) out.push_back(row.enabled);
  return out;
}

TEST(EditMenu, RowsEnabledByTheFlags) {
  struct Case {
    const char* name;
    EditFlags flags;
    std::vector<bool> enabled;  // the nine rows; separators never
  };
  const Case cases[] = {
    { "a fresh field: only Pegar", { .can_paste = true }, { 0, 0, 0, 0, 0, 1, 0, 0, 0 } },
    { "text without a selection", { .can_paste = true, .has_text = true }, { 0, 0, 0, 0, 0, 1, 0, 0, 1 } },
    { "a selection", { .has_selection = true, .has_text = true }, { 0, 0, 0, 1, 1, 0, 1, 0, 1 } },
    { "a selection in a masked field", { .has_selection = true, .has_text = true, .masked = true },
      { 0, 0, 0, 0, 0, 0, 1, 0, 1 } },
    { "after an undo", { .can_undo = true, .can_redo = true, .has_text = true }, { 1, 1, 0, 0, 0, 0, 0, 0, 1 } },
  };
  for (const Case& c : cases) EXPECT_EQ(enabled(c.flags), c.enabled) << c.name;

  // With every flag off the rows are still all there, which shows that layout, shortcuts and
  // actions do not depend on the flags.
  const Entries e = entries({});
  // The count is asserted rather than expected because the lines below index up to row 8.
  ASSERT_EQ(e.rows.size(), 9u);
  EXPECT_TRUE(e.rows[2].separator && e.rows[7].separator);
  EXPECT_TRUE(e.rows[6].destructive);
  EXPECT_EQ(e.rows[6].shortcut, "Supr");
  EXPECT_EQ(e.actions[8], EditAction::SelectAll);
  EXPECT_EQ(e.actions[2], std::nullopt);
}

TEST(EditMenu, ActionAtAndStep) {
  // These flags enable rows 0, 3, 4, 6 and 8; the stepping cases below that use them can only stop
  // on those.
  const EditFlags sel { .has_selection = true, .can_undo = true, .has_text = true };
  EXPECT_EQ(edit_menu_action_at(sel, 0), EditAction::Undo);
  EXPECT_EQ(edit_menu_action_at(sel, 1), std::nullopt);  // nothing to redo
  EXPECT_EQ(edit_menu_action_at(sel, 2), std::nullopt);  // a separator
  EXPECT_EQ(edit_menu_action_at(sel, 3), EditAction::Cut);
  EXPECT_EQ(edit_menu_action_at(sel, -1), std::nullopt);
  EXPECT_EQ(edit_menu_action_at(sel, 9), std::nullopt);

  struct Case {
    EditFlags flags;
    int current, step, want;
  };
  // From row 3 upwards, for example, the step passes the separator at 2 and the disabled Rehacer
  // at 1 and stops at 0. From 8 downwards it leaves the rows and re-enters at 0.
  const Case cases[] = {
    { sel, 1, 1, 3 },    // skips the separator
    { sel, 0, 1, 3 },
    { sel, -1, -1, 8 },  // no row, upwards: from the end
    { sel, -1, 1, 0 },   // no row, downwards: from the start
    { sel, 8, 1, 0 },    // wraps
    { sel, 0, -1, 8 },
    { sel, 3, -1, 0 },
    { { .can_paste = true }, 5, 1, 5 },  // the only enabled row
    { {}, -1, 1, -1 },                   // nothing enabled
  };
  for (const Case& c : cases) EXPECT_EQ(edit_menu_step(c.flags, c.current, c.step), c.want) << c.current << c.step;
}

TEST(EditMenu, PicksGiveTheRowsActionsAndNothingElseCloses) {
  const quorvel_theme::Theme theme = quorvel_theme::Theme::default_theme();
  const ContextMenu<Msg> menu = edit_context_menu<Msg>(10, 20, 800, 600, theme, { .has_text = true },
                                                       [](EditAction a) { return Msg { Act { a } }; }, Msg { Close {} });
  EXPECT_EQ(menu.title, "Edición");
  EXPECT_EQ(menu.active, quorvel_widget_context_menu::NO_ROW);
  EXPECT_EQ(menu.palette.scrim, (vector::Color { 0, 0, 0, 64.0f / 255.0f }));
  EXPECT_EQ(menu.palette.row_hover, theme.bg_row_hover);
  // Cortar is disabled under these flags, yet the callback still gives its action: it maps the row
  // number without looking at the enabled state. That a click on a disabled row sends nothing is
  // checked on the mounted menu below.
  EXPECT_EQ((*menu.on_pick)(3), Msg { Act { EditAction::Cut } });
  EXPECT_EQ((*menu.on_pick)(8), Msg { Act { EditAction::SelectAll } });
  EXPECT_EQ((*menu.on_pick)(2), Msg { Close {} });   // a separator's slot
  EXPECT_EQ((*menu.on_pick)(9), Msg { Close {} });   // past the rows: no action
  EXPECT_EQ((*menu.on_pick)(1000), Msg { Close {} });
}

// The menu as mounted: which rows are announced as disabled and what clicking each gives.
TEST(EditMenu, MountedRowsFollowTheFlags) {
  const quorvel_theme::Theme theme = quorvel_theme::Theme::default_theme();
  struct Case {
    const char* name;
    EditFlags flags;
    std::vector<std::pair<const char*, std::optional<EditAction>>> clicks;
  };
  const Case cases[] = {
    { "selection", { .has_selection = true, .has_text = true },
      { { "Cortar", EditAction::Cut }, { "Copiar", EditAction::Copy }, { "Eliminar", EditAction::Delete },
        { "Pegar", std::nullopt }, { "Deshacer", std::nullopt } } },
    { "masked selection", { .has_selection = true, .has_text = true, .masked = true },
      { { "Cortar", std::nullopt }, { "Copiar", std::nullopt }, { "Eliminar", EditAction::Delete },
        { "Seleccionar todo", EditAction::SelectAll } } },
  };
  // Each case is mounted afresh, and rows are looked up by label, so these checks do not depend on
  // row numbers.
  for (const Case& c : cases) {
    const ContextMenu<Msg> menu = edit_context_menu<Msg>(
        100, 100, 800, 600, theme, c.flags, [](EditAction a) { return Msg { Act { a } }; }, Msg { Close {} });
    const quorvel_compositor::testing::TestMount<Msg> m(quorvel_widget_context_menu::context_menu_view_ex(menu, {}), 800, 600);
    // The title is given as "Edición" but appears in capitals once mounted.
    EXPECT_TRUE(m.find_text("EDICIÓN").has_value()) << c.name;
    for (const auto& [label, action] : c.clicks) {
      const auto row = m.find_label(label);
      ASSERT_TRUE(row.has_value()) << c.name << " " << label;
      const auto& sem = m.node(*row).semantics;
      EXPECT_EQ(sem->role, quorvel_compositor::Role::MenuItem);
      // The disabled mark is optional, and a row without it counts as enabled.
      EXPECT_EQ(sem->disabled.value_or(false), !action.has_value()) << c.name << " " << label;
      // A disabled row gives no message at all, not even Close, so clicking it leaves the menu
      // open.
      EXPECT_EQ(m.click(*row), action ? std::optional<Msg>(Act { *action }) : std::nullopt) << c.name << " " << label;
      // The hover colour must follow the enabled state as well, or a dead row would look
      // clickable.
      EXPECT_EQ(m.node(*row).hover_background.has_value(), action.has_value()) << c.name << " " << label;
      EXPECT_FLOAT_EQ(m.rect(*row)->h, 32) << label;
    }
  }
}

// The real hit test: the frame keeps clicks on itself; only clicks outside reach the scrim.
TEST(EditMenu, ClicksOnTheMenuStayInTheMenu) {
  // The menu opens at 100,100 in an 800 by 600 window, which puts 700,500 well outside it and
  // 200,115 on its title.
  const ContextMenu<Msg> menu = edit_context_menu<Msg>(
      100, 100, 800, 600, quorvel_theme::Theme::default_theme(), { .can_paste = true },
      [](EditAction a) { return Msg { Act { a } }; }, Msg { Close {} });
  const quorvel_compositor::testing::TestMount<Msg> m(quorvel_widget_context_menu::context_menu_view_ex(menu, {}), 800, 600);
  using quorvel_compositor::render::hit::hit_test_click;
  const auto outside = hit_test_click(m.mounted().list(), m.layout(), 700, 500);
  const auto on_title = hit_test_click(m.mounted().list(), m.layout(), 200, 115);
  // The row's top is read from the layout, and 16 more is the middle of a row 32 high.
  const auto on_pegar = hit_test_click(m.mounted().list(), m.layout(), 200, m.rect(*m.find_label("Pegar"))->y + 16);
  // All three hits must exist before they are dereferenced below.
  ASSERT_TRUE(outside && on_title && on_pegar);
  EXPECT_EQ(m.click(*outside), Msg { Close {} });
  EXPECT_EQ(m.name(*outside), "Cerrar el menú");
  // The title has to be hit as a node of its own: if the click fell through to the scrim, it would
  // close the menu.
  EXPECT_NE(*on_title, *outside);
  EXPECT_EQ(m.click(*on_title), std::nullopt);
  EXPECT_EQ(m.click(*on_pegar), Msg { Act { EditAction::Paste } });
}

}  // namespace
}  // namespace quorvel_widget_edit_menu
