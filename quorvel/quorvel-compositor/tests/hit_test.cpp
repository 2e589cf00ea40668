/*
 * Mounts small view trees with known rectangles and asks the hit tester which node answers at a
 * point. Clicks are compared by the number in their Tap message, the other queries by node index,
 * cursor or focus key. Scroll tests first collect the chain of nodes under the point, then send a
 * delta through it, each handler passing on what it leaves; focus tests take the keys in tree
 * order and step through a key list.
 */
#include "quorvel_compositor/render/hit.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include "test_msg.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace qc = quorvel_compositor;
namespace hit = quorvel_compositor::render::hit;
using test_msg::Msg;
using test_msg::Tap;
using View = qc::View<Msg>;

namespace {

View at(float x, float y, float w, float h) { return View {}.absolute(x, y).width(qc::px(w)).height(qc::px(h)); }
View tap(View v, int n) { return std::move(v).on_click(Tap { n }); }

// Turns the node index into the number given to tap(), so a case can name its target without
// counting nodes. A hit node must hold a Tap, or std::get throws.
std::optional<int> clicked(const qc::testing::TestMount<Msg>& m, float x, float y) {
  const auto i = hit::hit_test_click(m.mounted().list(), m.layout(), x, y);
  if (!i) return std::nullopt;
  return std::get<Tap>(*m.node(*i).on_click).n;
}

}  // namespace

TEST(HitTest, WhichNodeTakesTheClick) {
  struct Case {
    const char* name;
    std::function<View()> make;
    float x, y;
    std::optional<int> want;
  };
  // Boxes include their left and top edges but not the right and bottom: at(10, 10, 20, 20) holds
  // x = 10 and not x = 30. A zero scale flattens the subtree and has no inverse to map the point
  // back, so the child misses too. The rotated bar covers x 45 to 55, which takes in (50, 40) and
  // leaves out (90, 5). A fraction of 1 moves the 40 px box by its own width to 40 to 80, so x =
  // 60 hits. The sticky box is laid out from y −40 to −20 and shown from 0 to 20.
  const std::vector<Case> cases = {
    { "later sibling wins", [] { return View {}.children({ tap(at(0, 0, 50, 50), 1), tap(at(20, 20, 50, 50), 2) }); }, 30, 30, 2 },
    { "earlier where only it lies", [] { return View {}.children({ tap(at(0, 0, 50, 50), 1), tap(at(20, 20, 50, 50), 2) }); }, 10, 10, 1 },
    { "over subtree wins though earlier",
      [] { return View {}.children({ at(0, 0, 50, 50).over(true).children({ tap(at(0, 0, 50, 50), 1) }), tap(at(0, 0, 50, 50), 2) }); },
      10, 10, 1 },
    { "left and top edges inside", [] { return View {}.children({ tap(at(10, 10, 20, 20), 1) }); }, 10, 10, 1 },
    { "right edge outside", [] { return View {}.children({ tap(at(10, 10, 20, 20), 1) }); }, 30, 15, std::nullopt },
    { "bottom edge outside", [] { return View {}.children({ tap(at(10, 10, 20, 20), 1) }); }, 15, 30, std::nullopt },
    { "NaN point outside", [] { return View {}.children({ tap(at(10, 10, 20, 20), 1) }); }, std::nanf(""), 15, std::nullopt },
    { "overflow hit without clip",
      [] { return View {}.children({ at(0, 0, 20, 20).children({ tap(at(0, 0, 60, 60), 1) }) }); }, 40, 40, 1 },
    { "overflow missed with clip",
      [] { return View {}.children({ at(0, 0, 20, 20).clip(true).children({ tap(at(0, 0, 60, 60), 1) }) }); }, 40, 40, std::nullopt },
    { "scaled to zero width: subtree unhittable",
      [] { return View {}.children({ tap(at(0, 0, 40, 40), 1).transform(vector::Affine::scale(0, 1)).children({ tap(at(0, 0, 40, 40), 2) }) }); },
      20, 20, std::nullopt },
    // A 100 × 10 bar rotated a quarter turn about its centre (50, 5) stands from y −45 to 55.
    { "rotated: inside the rotated shape",
      [] { return View {}.children({ tap(at(0, 0, 100, 10), 1).transform(vector::Affine::rotate(std::numbers::pi / 2)) }); }, 50, 40, 1 },
    { "rotated: outside it though inside the plain rectangle",
      [] { return View {}.children({ tap(at(0, 0, 100, 10), 1).transform(vector::Affine::rotate(std::numbers::pi / 2)) }); }, 90, 5,
      std::nullopt },
    { "translated by a fraction", [] { return View {}.children({ tap(at(0, 0, 40, 40), 1).translate_fraction(1, 0) }); }, 60, 10, 1 },
    // Drawn 40 px lower by its sticky offset, so hit there too.
    { "sticky as painted",
      [] { return View {}.children({ at(0, 0, 50, 100).clip(true).children({ tap(View {}.width(qc::px(50)).height(qc::px(20)).margin_sides(-40, 0, 0, 0).sticky({ .top = 0 }), 1) }) }); },
      25, 5, 1 },
  };
  for (const Case& c : cases) {
    const qc::testing::TestMount<Msg> m(c.make(), 200, 200);
    EXPECT_EQ(clicked(m, c.x, c.y), c.want) << c.name;
  }
}

TEST(HitTest, PredicatesCursorFocusAndRipple) {
  // Mounts as node 0 the root, 1 the large box, 2 the text cursor box and 3 the drop box; the
  // expected indices below rely on this order.
  const qc::testing::TestMount<Msg> m(
      View {}.children({ at(0, 0, 100, 100).cursor(qc::CursorKind::Pointer).focus(7).hover_background({ 1, 0, 0, 1 }).children({
        at(10, 10, 20, 20).cursor(qc::CursorKind::Text).ripple({}).selectable(3),
        at(50, 50, 20, 20).on_drop([](std::uint64_t) { return std::optional<Msg> {}; }).on_right_click(Tap { 9 }),
      }) }),
      200, 200);
  const auto nodes = m.mounted().list();
  EXPECT_EQ(hit::hit_test_cursor(nodes, m.layout(), 15, 15), qc::CursorKind::Text);
  // Only the large box lies here; at (15, 15) the inner node's own cursor wins over it.
  EXPECT_EQ(hit::hit_test_cursor(nodes, m.layout(), 80, 15), qc::CursorKind::Pointer);
  EXPECT_EQ(hit::hit_test_cursor(nodes, m.layout(), 150, 150), std::nullopt);
  // Node 2 takes no focus, so its parent answers, and with its focus key rather than its index.
  EXPECT_EQ(hit::hit_test_focusable(nodes, m.layout(), 15, 15), 7u);
  EXPECT_EQ(hit::hit_test_hover(nodes, m.layout(), 15, 15), 1u);
  EXPECT_EQ(hit::hit_test_ripple(nodes, m.layout(), 15, 15), 2u);
  EXPECT_EQ(hit::hit_test_selectable(nodes, m.layout(), 15, 15), 2u);
  EXPECT_EQ(hit::hit_test_drop(nodes, m.layout(), 55, 55), 3u);
  EXPECT_EQ(hit::hit_test_right_click(nodes, m.layout(), 55, 55), 3u);
  // A right click handler does not make a node clickable, and no ancestor has a click handler
  // either.
  EXPECT_EQ(hit::hit_test_click(nodes, m.layout(), 55, 55), std::nullopt);
  // Nodes 0, 1 and 3 all end at 4, one past the last index; the innermost of them answers.
  EXPECT_EQ(hit::hit_test_pred(nodes, m.layout(), 55, 55, [](const qc::NodeCore& n) { return n.subtree_end == 4; }), 3u);
}

TEST(HitTest, ScrollChains) {
  struct Case {
    const char* name;
    float dx, dy;
    std::function<qc::ScrollRest<Msg>(float, float)> inner;
    std::vector<int> want;  // messages: 1 inner, 2 outer with its dy as the number
  };
  const std::vector<Case> cases = {
    { "rest passed on", 0, 20, [](float, float) { return qc::ScrollRest<Msg> { Msg { Tap { 1 } }, 0, 5 }; }, { 1, 5 } },
    { "wrong-signed rest stops", 0, 20, [](float, float) { return qc::ScrollRest<Msg> { Msg { Tap { 1 } }, 0, -3 }; }, { 1 } },
    { "NaN rest ends the chain", 0, 20, [](float, float) { return qc::ScrollRest<Msg> { Msg { Tap { 1 } }, std::nanf(""), std::nanf("") }; }, { 1 } },
    { "tiny delta", 0.00005f, 0, [](float, float) { return qc::ScrollRest<Msg> { Msg { Tap { 1 } }, 0, 0 }; }, {} },
  };
  for (const Case& c : cases) {
    // The outer handler adds 100 to the dy it receives, which tells its messages from the inner
    // one's 1: a rest of 5 arrives as 105 and is listed as 5.
    const qc::testing::TestMount<Msg> m(
        View {}.children({ at(0, 0, 100, 100).on_scroll([](float, float dy) { return std::optional<Msg>(Tap { int(dy) + 100 }); }).children({
          at(0, 0, 50, 50).on_scroll_with_rest(c.inner) }) }),
        200, 200);
    const auto chain = hit::hit_test_scroll_chain(m.mounted().list(), m.layout(), 10, 10);
    // Innermost first, since the inner node must consume its part before the outer one sees the
    // rest.
    EXPECT_EQ(chain, (std::vector<std::size_t> { 2, 1 })) << c.name;
    std::vector<int> got;
    for (const Msg& msg : hit::consume_scroll_chain(m.mounted(), chain, c.dx, c.dy)) {
      const int n = std::get<Tap>(msg).n;
      got.push_back(n >= 100 ? n - 100 : n);
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
  // The rest is kept between 0 and the delta, so a handler can neither pass on more than it got
  // nor reverse the direction; NaN comes through unchanged.
  EXPECT_EQ(hit::clamp_rest(7, 5), 5);
  EXPECT_EQ(hit::clamp_rest(-2, 5), 0);
  EXPECT_EQ(hit::clamp_rest(-7, -5), -5);
  EXPECT_TRUE(std::isnan(hit::clamp_rest(std::nanf(""), 5)));
}

TEST(HitTest, FocusOrderAndNext) {
  const qc::testing::TestMount<Msg> m(
      View {}.children({ at(0, 0, 10, 10).focus(7), at(0, 0, 10, 10).focus(9), View {}.display(qc::Display::None).focus(1), at(0, 0, 10, 10).focus(4) }),
      100, 100);
  const auto order = hit::focus_order(m.mounted().list(), m.layout());
  // Keys come in tree order, not by value, and the node with Display::None keeps its place.
  EXPECT_EQ(order, (std::vector<std::uint64_t> { 7, 9, 1, 4 }));
  const std::vector<std::uint64_t> keys { 7, 9, 4 };
  // Both ends wrap around. A key that is not in the list, like 5, starts from the first going
  // forward; no current key going backward gives the last; an empty list gives nothing.
  EXPECT_EQ(hit::next_focus(keys, 4, false), 7u);
  EXPECT_EQ(hit::next_focus(keys, 7, true), 4u);
  EXPECT_EQ(hit::next_focus(keys, 5, false), 7u);
  EXPECT_EQ(hit::next_focus(keys, std::nullopt, true), 4u);
  EXPECT_EQ(hit::next_focus({}, 4, false), std::nullopt);
}
