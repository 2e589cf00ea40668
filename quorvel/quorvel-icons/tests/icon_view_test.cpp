/*
 * Mounts an icon view inside a 15-pixel box and follows it from layout to drawing. The test reads
 * the rectangle the layout gave the icon, calls the node's paint callback with that rectangle on
 * an empty scene, and inspects the encoded stroke, its transform and its width.
 */
#include "quorvel_icons/view.hpp"

#include "quorvel_compositor/testing/test_mount.hpp"
#include "vector/encoding.hpp"

#include <gtest/gtest.h>


namespace quorvel_icons {
namespace {

using Msg = int;
using quorvel_compositor::View;

TEST(IconView, PaintsTheIconFittedIntoItsBox) {
  std::vector<View<Msg>> icon;
  icon.push_back(icon_view<Msg>(Icon::check, { 1, 0, 0, 1 }, 1.6f));
  std::vector<View<Msg>> box;
  box.push_back(View<Msg>().absolute(20, 30).size(quorvel_compositor::px(15), quorvel_compositor::px(15)).children(std::move(icon)));
  const quorvel_compositor::testing::TestMount<Msg> m(View<Msg>().children(std::move(box)), 800, 600);

  // The outer view and the box come before the icon in the tree.
  const std::size_t node = 2;
  const quorvel_compositor::Rect r = *m.rect(node);
  EXPECT_EQ(r, (quorvel_compositor::Rect { 20, 30, 15, 15 }));  // 100 % of its box
  // Must hold before the callback is dereferenced below.
  ASSERT_TRUE(m.node(node).paint_with != nullptr);

  vector::Scene scene;
  (*m.node(node).paint_with)(scene, quorvel_compositor::testing::shared_typesetter(), { r.x, r.y, r.w, r.h });
  const vector::Encoding& enc = scene.encoding();
  ASSERT_EQ(enc.draw_tags.size(), 1u);
  EXPECT_EQ(vector::draw_kind(enc.draw_tags[0]), vector::DrawKind::Stroke);
  // Scaled by 15 / 24 and placed at the box: a 1.6-unit stroke is drawn 1 px wide.
  ASSERT_EQ(enc.transforms.size(), 1u);
  EXPECT_FLOAT_EQ(enc.transforms[0].m[0], 0.625f);
  // Entries 4 and 5 are the translation, here the box's corner in the window.
  EXPECT_FLOAT_EQ(enc.transforms[0].m[4], 20);
  EXPECT_FLOAT_EQ(enc.transforms[0].m[5], 30);
  ASSERT_EQ(enc.styles.size(), 1u);
  EXPECT_NEAR(vector::style_line_width(enc.styles[0]) * enc.transforms[0].m[0], 1.0, 1e-6);
}

}  // namespace
}  // namespace quorvel_icons
