// The GPU passes a frame collects from its node list: backdrop blurs and filter passes, each
// stopping at the first node of a subtree that yields one.
#include "boxed_style.hpp"

#include "quorvel_ui/eventloop/detail/redraw.hpp"

#include <quorvel_compositor/testing/test_mount.hpp>

#include <gtest/gtest.h>

namespace {

using quorvel_compositor::Blur;
using quorvel_compositor::ColorMatrix;
using quorvel_compositor::DropShadow;
using quorvel_compositor::Rect;
using test_layout::boxed;
// The tests send no messages, so the view tree gets an empty message type.
struct Msg {};
using View = quorvel_compositor::View<Msg>;

// Takes the full size of the mount, so a child's box, given in pixels, comes back from the layout
// as the same rectangle.
View root(std::vector<View> children) {
  quorvel_layout::LayoutStyle s;
  s.size = { layout::Dimension::percent(100), layout::Dimension::percent(100) };
  return View {}.style(s).children(std::move(children));
}

// The sigma 3 blur sits inside the sigma 8 node and is dropped, and a sigma of 0 yields nothing.
// Four nodes ask for a blur and two come out, in tree order.
TEST(GpuPasses, ABlurredNodeHidesTheBlursInsideItAndSiblingsEachGetOne) {
  std::vector<View> inner;
  inner.push_back(View {}.style(boxed(5, 5, 10, 10)).backdrop_blur(3));
  auto m = quorvel_compositor::testing::TestMount<Msg>(
      root({ View {}.style(boxed(0, 0, 40, 40)).backdrop_blur(8).children(std::move(inner)),
             View {}.style(boxed(50, 0, 20, 20)).backdrop_blur(0),  // no blur at all
             View {}.style(boxed(100, 0, 20, 20)).backdrop_blur(2) }),
      200, 100);
  auto blurs = quorvel_ui::backdrop_blurs(m.mounted().list(), m.layout());
  // Fatal on a wrong count, because the lines below index both entries.
  ASSERT_EQ(blurs.size(), 2u);
  EXPECT_EQ(blurs[0].rect, (Rect { 0, 0, 40, 40 }));
  EXPECT_EQ(blurs[0].sigma, 8.0f);
  EXPECT_EQ(blurs[1].rect, (Rect { 100, 0, 20, 20 }));
  EXPECT_EQ(blurs[1].sigma, 2.0f);
}

TEST(GpuPasses, FilterPassesKeepTheListOrderAndLeaveOutOtherKinds) {
  ColorMatrix grey;
  grey.m[0] = 0.5f;
  std::vector<View> inner;
  // This blur of 9 would add a third pass if the walk went on below a node that already gave
  // passes.
  inner.push_back(View {}.style(boxed(1, 1, 5, 5)).filters({ Blur { 9 } }));
  auto m = quorvel_compositor::testing::TestMount<Msg>(
      root({ View {}
                 .style(boxed(10, 10, 30, 30))
                 .filters({ Blur { 4 }, DropShadow {}, grey })
                 .children(std::move(inner)) }),
      200, 100);
  auto passes = quorvel_ui::filter_passes(m.mounted().list(), m.layout());
  // The shadow stands between the blur and the matrix but makes no pass, so the matrix, third in
  // the list, arrives at index 1.
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(std::get<Blur>(passes[0].filter).sigma, 4.0f);
  EXPECT_EQ(std::get<ColorMatrix>(passes[1].filter), grey);
  EXPECT_EQ(passes[1].rect, (Rect { 10, 10, 30, 30 }));
}

}  // namespace
