#include "edit_menu/menu.hpp"

#include "quorvel_compositor/testing/test_mount.hpp"
#include "vector/rasterizer.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel_widget_edit_menu {
namespace {

using Msg = int;

int channel(float v) { return static_cast<int>(std::lround(v * 255)); }

// An open Edit menu over a white window: the scrim dims everything around the menu by 64/255,
// the menu's face shows the panel colour, and its frame the border colour.
TEST(EditMenuPixels, OpenMenuOverItsScrim) {
  const quorvel_theme::Theme theme = quorvel_theme::Theme::default_theme();
  const ContextMenu<Msg> menu =
      edit_context_menu<Msg>(40, 30, 400, 400, theme, { .can_paste = true }, [](EditAction) { return 1; }, 0);
  const quorvel_compositor::testing::TestMount<Msg> m(quorvel_widget_context_menu::context_menu_view_ex(menu, {}), 400, 400);

  vector::Scene scene;
  m.paint(scene);
  vector::Rasterizer r;
  vector::Pixmap px;
  ASSERT_TRUE(r.render(scene, { .base_color = { 1, 1, 1, 1 }, .width = 400, .height = 400 }, px).has_value());

  const int dimmed = channel(1 - 64.0f / 255.0f);
  // Far enough from the menu that its shadow does not reach.
  for (const auto& [x, y] : { std::pair { 5u, 5u }, std::pair { 390u, 390u }, std::pair { 396u, 60u } }) {
    EXPECT_NEAR(px.pixel(x, y)[0], dimmed, 2) << x << "," << y;
    EXPECT_NEAR(px.pixel(x, y)[2], dimmed, 2) << x << "," << y;
  }
  // The frame's left border column at x = 40, below the rounded corner.
  EXPECT_NEAR(px.pixel(40, 100)[0], channel(theme.border.r), 3);
  // Inside the face, left of the rows' icons, on the title row's height: the panel colour
  // shaded by at most 0.03.
  const std::uint8_t* face = px.pixel(44, 40);
  EXPECT_NEAR(face[0], channel(theme.bg_panel.r), 9);
  EXPECT_NEAR(face[1], channel(theme.bg_panel.g), 9);
  EXPECT_NEAR(face[2], channel(theme.bg_panel.b), 9);
}

}  // namespace
}  // namespace quorvel_widget_edit_menu
