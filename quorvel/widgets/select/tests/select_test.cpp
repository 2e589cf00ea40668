/*
 * Checks the list's placement and the theme's palette by direct calls, with no view mounted.
 */
#include "select_widget/select.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel_widget_select {
namespace {

TEST(SelectPlacement, KeptInsideTheViewportAndSlidDownWhileAppearing) {
  struct Case {
    const char* name;
    float anchor_x, anchor_y, width, height, viewport_w, viewport_h, appear;
    ListPlacement at;
  };
  // In these cases a list 200 wide can start no further right than 800 - 200 - 4 = 596, and one
  // 100 high no lower than 600 - 100 - 4 = 496. The slide comes on top: 50 + 8 × (1 - 0.5) = 54.
  const Case cases[] = {
    { "where it was asked for", 100, 50, 200, 100, 800, 600, 1, { 100, 50 } },
    { "shifted left at the right edge", 700, 50, 200, 100, 800, 600, 1, { 596, 50 } },
    { "shifted up at the bottom edge", 100, 550, 200, 100, 800, 600, 1, { 100, 496 } },
    { "larger than the window keeps 4 px at the top and left", 300, 300, 900, 700, 800, 600, 1, { 4, 4 } },
    { "negative anchors", -50, -50, 200, 100, 800, 600, 1, { 4, 4 } },
    { "8 px lower when not yet appearing", 100, 50, 200, 100, 800, 600, 0, { 100, 58 } },
    { "half way", 100, 50, 200, 100, 800, 600, 0.5f, { 100, 54 } },
    { "appear above 1 counts as 1", 100, 50, 200, 100, 800, 600, 4, { 100, 50 } },
    { "appear below 0 counts as 0", 100, 50, 200, 100, 800, 600, -4, { 100, 58 } },
  };
  for (const Case& c : cases) {
    const ListPlacement at = place_list(c.anchor_x, c.anchor_y, c.width, c.height, c.viewport_w, c.viewport_h, c.appear);
    // The loop goes on after a failure, so the name tells which case failed.
    EXPECT_FLOAT_EQ(at.left, c.at.left) << c.name;
    EXPECT_FLOAT_EQ(at.top, c.at.top) << c.name;
  }
}

TEST(SelectPalette, FromThemeUsesTheMenuScrim) {
  const quorvel_theme::Theme theme = quorvel_theme::Theme::default_theme();
  const SelectPalette p = SelectPalette::from_theme(theme);
  EXPECT_EQ(p.input, theme.bg_input);
  EXPECT_EQ(p.border_open, theme.border_focus);
  // Compared with a literal colour, so a change to the shared scrim constant shows up here.
  EXPECT_EQ(p.scrim, (vector::Color { 0, 0, 0, 64.0f / 255.0f }));
  EXPECT_EQ(p.panel_style, (quorvel_widget_panel::PanelStyle { theme.bg_panel, theme.accent, 10, 0, 0.03f }));
}

}  // namespace
}  // namespace quorvel_widget_select
