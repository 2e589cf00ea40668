/*
 * Checks block layout with a table of small trees, each compared with hand-worked rectangles
 * relative to the parent and listed in pre-order. The last row is a column-reverse flex container,
 * not a block.
 */
#include "fixture.hpp"

namespace layout_test {
namespace {

Style block(Style s = {}) {
  s.display = Display::Block;
  return s;
}


TEST(Block, SmallTreesLayOutAsExpected) {
  const std::vector<LayoutCase> cases = {
    { "children stack and fill the width; margins do not collapse",
      node(block(with(Style{}, [](Style& s) { s.padding = { px(10), px(10), px(5), px(5) }; })),
           { leaf(with(Style{}, [](Style& s) {
               s.size.height = px(20);
               s.margin.bottom = px(4);
             })),
             leaf(with(Style{}, [](Style& s) {
               s.size.height = px(30);
               // The second child sits at 5 + 20 + 4 + 6 = 35, from the top padding, the first
               // child and both margins. Collapsed margins would put it at 31.
               s.margin.top = px(6);
             })) }),
      definite(200, 600),
      { { 0, 0, 200, 70 }, { 10, 5, 180, 20 }, { 10, 35, 180, 30 } } },
    { "auto margins centre a narrower child; percent widths",
      node(block(sized(200, 100)),
           { leaf(with(Style{}, [](Style& s) {
               s.size = { pct(50), px(10) };
               // Half of 200 is 100, and the two auto margins split the other 100 into 50 each.
               // The next child has only a left auto margin, which takes all 170 left over.
               s.margin.left = Dimension::automatic();
               s.margin.right = Dimension::automatic();
             })),
             leaf(with(Style{}, [](Style& s) {
               s.size = { px(30), px(10) };
               s.margin.left = Dimension::automatic();
             })) }),
      definite(800, 600),
      { { 0, 0, 200, 100 }, { 50, 0, 100, 10 }, { 170, 10, 30, 10 } } },
    { "text wraps at the block's width; under max-content the block takes the widest child",
      node(Style{}, { node(block(), { text("aaa bbb ccc"), text("dd") }) }),
      { AvailableSpace::max_content(), AvailableSpace::max_content() },
      { { 0, 0, 110, 40 }, { 0, 0, 110, 40 }, { 0, 0, 110, 20 }, { 0, 20, 110, 20 } } },
    { "column reverse stacks from the bottom",
      node(with(sized(50, 100), [](Style& s) { s.flex_direction = FlexDirection::ColumnReverse; }),
           { leaf(sized(10, 20)), leaf(sized(10, 30)) }),
      definite(800, 600),
      { { 0, 0, 50, 100 }, { 0, 80, 10, 20 }, { 0, 50, 10, 30 } } },
  };
  check_cases(cases);
}

}  // namespace
}  // namespace layout_test
