// The click hit both window kinds take a press from: the topmost clickable node's handlers,
// message and rectangle, kept valid after the node list it came from is gone.
#include "boxed_style.hpp"

#include "quorvel_ui/eventloop/detail/click_hit.hpp"

#include <quorvel_compositor/testing/test_mount.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using quorvel_compositor::DragPhase;
using quorvel_compositor::Rect;
using test_layout::boxed;
struct Msg {
  int what { 0 };
  float x { 0 };
  float y { 0 };
  bool operator==(const Msg&) const = default;
};
using View = quorvel_compositor::View<Msg>;

View scene() {
  quorvel_layout::LayoutStyle s;
  s.size = { layout::Dimension::percent(100), layout::Dimension::percent(100) };
  std::vector<View> children;
  // A tab-like node: both clickable and draggable, carrying a drag key.
  children.push_back(View {}
                         .style(boxed(0, 0, 40, 40))
                         .on_click(Msg { 1 })
                         .drag_payload(7)
                         .draggable([](DragPhase, float, float) { return std::optional<Msg> {}; }));
  // Drawn over its right-bottom corner: a node that clicks where it was pressed.
  children.push_back(View {}.style(boxed(20, 20, 40, 40)).on_click_at([](float x, float y, float, float) {
    return std::optional<Msg> { Msg { 2, x, y } };
  }));
  // Not clickable: a press falls through it to what is under it.
  children.push_back(View {}.style(boxed(0, 0, 10, 10)));
  return View {}.style(s).children(std::move(children));
}

TEST(ClickHit, TakesTheTopmostClickableNodesPartsAndOutlivesItsList) {
  std::optional<quorvel_ui::ClickHit<Msg>> tab, corner, outside;
  {
    auto m = std::make_unique<quorvel_compositor::testing::TestMount<Msg>>(scene(), 200, 100);
    tab = quorvel_ui::lookup_click_hit(m->mounted(), m->layout(), 5, 5);
    corner = quorvel_ui::lookup_click_hit(m->mounted(), m->layout(), 30, 30);
    outside = quorvel_ui::lookup_click_hit(m->mounted(), m->layout(), 150, 80);
    ASSERT_TRUE(tab && corner);
    // The record points at the node the hit test picks.
    EXPECT_EQ(tab->node, quorvel_compositor::render::hit::hit_test_click(m->mounted().list(), m->layout(), 5, 5));
    EXPECT_EQ(corner->node, quorvel_compositor::render::hit::hit_test_click(m->mounted().list(), m->layout(), 30, 30));
  }
  EXPECT_FALSE(outside);

  EXPECT_EQ(tab->click, (Msg { 1 }));
  EXPECT_EQ(tab->drag_key, 7u);
  EXPECT_TRUE(tab->draggable);
  EXPECT_FALSE(tab->draggable_at || tab->draggable_screen || tab->on_click_at);
  EXPECT_EQ(tab->rect, (Rect { 0, 0, 40, 40 }));

  EXPECT_FALSE(corner->click || corner->drag_key || corner->draggable);
  EXPECT_EQ(corner->rect, (Rect { 20, 20, 40, 40 }));
  ASSERT_TRUE(corner->on_click_at);
  // The handler is still callable with the list gone.
  EXPECT_EQ((*corner->on_click_at)(10, 10, 40, 40), (Msg { 2, 10, 10 }));
}

}  // namespace
