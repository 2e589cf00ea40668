/*
 * Checks flex layout against two tables of small trees, one for the general rules and one for
 * cases where browsers differ from a simple reading of them. Small helpers edit a copy of a style,
 * so they nest, and each row pairs a tree with its space and its expected rectangles. Those
 * rectangles are relative to the parent and in pre-order, so a child's numbers restart inside each
 * nested container. Rounding is off while the tables run, which is why fractions appear in them.
 */
#include "fixture.hpp"

namespace layout_test {
namespace {


// Leaves the direction at its default, which the cases below rely on being a row.
Style row(float w, float h) { return sized(w, h); }
Style column(float w, float h) {
  return with(sized(w, h), [](Style& s) { s.flex_direction = FlexDirection::Column; });
}
Style grow(Style s, float g) { return with(std::move(s), [g](Style& x) { x.flex_grow = g; }); }
Style shrink(Style s, float f) { return with(std::move(s), [f](Style& x) { x.flex_shrink = f; }); }

std::vector<LayoutCase> flex_cases() {
  std::vector<LayoutCase> c;
  // The second item has no height and so takes the container's 100, while the first keeps its own
  // 50. Nothing grows, so the last 150 px of the row stay empty.
  c.push_back({ "row places children in order and stretches auto heights",
                node(row(300, 100), { leaf(sized(100, 50)), leaf(with(Style{}, [](Style& s) { s.size.width = px(50); })) }),
                definite(800, 600),
                { { 0, 0, 300, 100 }, { 0, 0, 100, 50 }, { 100, 0, 50, 100 } } });
  c.push_back({ "column stacks children and stretches auto widths",
                node(column(100, 300), { leaf(with(Style{}, [](Style& s) { s.size.height = px(50); })), leaf(sized(30, 40)) }),
                definite(800, 600),
                { { 0, 0, 100, 300 }, { 0, 0, 100, 50 }, { 0, 50, 30, 40 } } });
  // The bases use 100 of 300. The free 200 is split 1 to 2, adding 66.67 and 133.33 to the 50 each
  // item starts with.
  c.push_back({ "grow shares free space by factor",
                node(row(300, 100), { leaf(grow(sized(50, 10), 1)), leaf(grow(sized(50, 10), 2)) }),
                definite(800, 600),
                { { 0, 0, 300, 100 }, { 0, 0, 116.6667f, 10 }, { 116.6667f, 0, 183.3333f, 10 } } });
  // The items overflow by 100. Their weights are 1 x 150 and 3 x 150, so they give up a quarter
  // and three quarters: 150 - 25 = 125 and 150 - 75 = 75.
  c.push_back({ "shrink weighs by factor times base size",
                node(row(200, 100), { leaf(shrink(sized(150, 10), 1)), leaf(shrink(sized(150, 10), 3)) }),
                definite(800, 600),
                { { 0, 0, 200, 100 }, { 0, 0, 125, 10 }, { 125, 0, 75, 10 } } });
  // In CSS flex-shrink starts at 1; here an untouched style does not shrink, so 300 px of items
  // simply overflow the 200 px row. Cases that need shrinking ask for it.
  c.push_back({ "default style neither grows nor shrinks",
                node(row(200, 100), { leaf(sized(150, 10)), leaf(sized(150, 10)) }),
                definite(800, 600),
                { { 0, 0, 200, 100 }, { 0, 0, 150, 10 }, { 150, 0, 150, 10 } } });
  // The bases of 100 and 50 replace the widths of 10, leaving 150 free. Only the second item
  // grows, to 50 + 150 = 200.
  c.push_back({ "basis overrides width and grow fills the rest",
                node(row(300, 100), { leaf(with(sized(10, 10), [](Style& s) { s.flex_basis = px(100); })),
                                      leaf(grow(with(sized(10, 10), [](Style& s) { s.flex_basis = px(50); }), 1)) }),
                definite(800, 600),
                { { 0, 0, 300, 100 }, { 0, 0, 100, 10 }, { 100, 0, 200, 10 } } });
  // An even split would take both items to 100, but the first may not go below 140. It gives up
  // 10, and the remaining 90 of the overflow comes from the second: 150 - 90 = 60.
  c.push_back({ "min width freezes a shrinking item and the other absorbs the rest",
                node(row(200, 100), { leaf(shrink(with(sized(150, 10), [](Style& s) { s.min_size.width = px(140); }), 1)),
                                      leaf(shrink(sized(150, 10), 1)) }),
                definite(800, 600),
                { { 0, 0, 200, 100 }, { 0, 0, 140, 10 }, { 140, 0, 60, 10 } } });
  // Each item would get 150. The first stops at 50, and what it cannot use goes to the second,
  // which ends at 250 and not 150.
  c.push_back({ "max width caps a growing item",
                node(row(300, 100), { leaf(grow(with(sized(0, 10), [](Style& s) { s.max_size.width = px(50); }), 1)),
                                      leaf(grow(sized(0, 10), 1)) }),
                definite(800, 600),
                { { 0, 0, 300, 100 }, { 0, 0, 50, 10 }, { 50, 0, 250, 10 } } });
  // Border and padding put the content at 2 + 10 = 12 and leave 100 - 24 = 76 for the stretched
  // item. The gap comes between items only, so the second starts at 12 + 50 + 5 = 67.
  c.push_back({ "padding, border and gap",
                node(with(row(300, 100), [](Style& s) {
                       s.padding = { px(10), px(10), px(10), px(10) };
                       s.border = { px(2), px(2), px(2), px(2) };
                       s.gap.width = px(5);
                     }),
                     { leaf(with(Style{}, [](Style& s) { s.size.width = px(50); })), leaf(sized(50, 20)) }),
                definite(800, 600),
                { { 0, 0, 300, 100 }, { 12, 12, 50, 76 }, { 67, 12, 50, 20 } } });
  // The 150 px left over go half in front of the items, at 75. Across the row each item is centred
  // by its own height: (100 - 20) / 2 = 40 and (100 - 40) / 2 = 30.
  c.push_back({ "justify center with align-items center",
                node(with(row(300, 100), [](Style& s) {
                       s.justify_content = AlignContent::Center;
                       s.align_items = Align::Center;
                     }),
                     { leaf(sized(100, 20)), leaf(sized(50, 40)) }),
                definite(800, 600),
                { { 0, 0, 300, 100 }, { 75, 40, 100, 20 }, { 175, 30, 50, 40 } } });
  // The items end at 300, so they start at 150 and 250. Only the first moves to the bottom, at 100
  // - 20 = 80, since align-self is set on it alone.
  c.push_back({ "justify end, align-self end",
                node(with(row(300, 100), [](Style& s) { s.justify_content = AlignContent::FlexEnd; }),
                     { leaf(with(sized(100, 20), [](Style& s) { s.align_self = Align::End; })), leaf(sized(50, 40)) }),
                definite(800, 600),
                { { 0, 0, 300, 100 }, { 150, 80, 100, 20 }, { 250, 0, 50, 40 } } });
  // Space-between splits 150 into two gaps of 75, giving 0, 125 and 250. Space-evenly splits 180
  // into three parts of 60, counting both ends, giving 60 and 180.
  c.push_back({ "space between and space evenly",
                node(column(300, 300), {
                       node(with(row(300, 50), [](Style& s) { s.justify_content = AlignContent::SpaceBetween; }),
                            { leaf(sized(50, 10)), leaf(sized(50, 10)), leaf(sized(50, 10)) }),
                       node(with(row(300, 50), [](Style& s) { s.justify_content = AlignContent::SpaceEvenly; }),
                            { leaf(sized(60, 10)), leaf(sized(60, 10)) }),
                     }),
                definite(800, 600),
                { { 0, 0, 300, 300 }, { 0, 0, 300, 50 }, { 0, 0, 50, 10 }, { 125, 0, 50, 10 }, { 250, 0, 50, 10 },
                  { 0, 50, 300, 50 }, { 60, 0, 60, 10 }, { 180, 0, 60, 10 } } });
  // Auto margins share the free space before alignment does: (300 - 50) / 2 = 125 across and (100
  // - 20) / 2 = 40 down.
  c.push_back({ "auto margins centre an item on both axes",
                node(row(300, 100), { leaf(with(sized(50, 20), [](Style& s) {
                       s.margin = { Dimension::automatic(), Dimension::automatic(), Dimension::automatic(),
                                    Dimension::automatic() };
                     })) }),
                definite(800, 600),
                { { 0, 0, 300, 100 }, { 125, 40, 50, 20 } } });
  // The first child is the rightmost, at 300 - 100 = 200, and the next goes to its left at 150.
  c.push_back({ "row reverse starts at the right edge",
                node(with(row(300, 100), [](Style& s) { s.flex_direction = FlexDirection::RowReverse; }),
                     { leaf(sized(100, 10)), leaf(sized(50, 10)) }),
                definite(800, 600),
                { { 0, 0, 300, 100 }, { 200, 0, 100, 10 }, { 150, 0, 50, 10 } } });
  // Two items need 60 + 10 + 60 = 130, which just fits, so the third starts a new line. That line
  // is at 30 + 5 = 35, below the taller item and the row gap, and the height comes to 35 + 20 =
  // 55.
  c.push_back({ "wrap breaks lines by hypothetical sizes",
                node(with(Style{}, [](Style& s) {
                       s.size.width = px(130);
                       s.flex_wrap = FlexWrap::Wrap;
                       s.gap = { px(10), px(5) };
                     }),
                     { leaf(sized(60, 20)), leaf(sized(60, 30)), leaf(sized(60, 20)) }),
                definite(800, 600),
                { { 0, 0, 130, 55 }, { 0, 0, 60, 20 }, { 70, 0, 60, 30 }, { 0, 35, 60, 20 } } });
  // The lines are 20 and 30 tall, leaving 25 above and below. Reversed, the first line is the
  // lower one, at 100 - 25 - 20 = 55, and the second sits on top of it at 25.
  c.push_back({ "wrap reverse stacks lines from the cross end; align-content centres them",
                node(with(Style{}, [](Style& s) {
                       s.size = { px(100), px(100) };
                       s.flex_wrap = FlexWrap::WrapReverse;
                       s.align_content = AlignContent::Center;
                     }),
                     { leaf(sized(60, 20)), leaf(sized(60, 30)) }),
                definite(800, 600),
                { { 0, 0, 100, 100 }, { 0, 55, 60, 20 }, { 0, 25, 60, 30 } } });
  // Insets count from inside the border and ignore the padding, so the first child is at 1 + 10
  // and 1 + 20. The child in normal flow starts at 11 on both axes, as if the others were not
  // there.
  c.push_back({ "absolute children use insets against the padding box",
                node(with(row(200, 200), [](Style& s) {
                       s.padding = { px(10), px(10), px(10), px(10) };
                       s.border = { px(1), px(1), px(1), px(1) };
                     }),
                     {
                       leaf(with(sized(50, 50), [](Style& s) {
                         s.position = Position::Absolute;
                         s.inset.left = px(10);
                         s.inset.top = px(20);
                       })),
                       leaf(with(sized(50, 50), [](Style& s) {
                         s.position = Position::Absolute;
                         s.inset.right = px(10);
                         // The percentage is of the padding box's height, 200 - 2 = 198, so the
                         // inset is 19.8 and y is 200 - 1 - 19.8 - 50 = 129.2.
                         s.inset.bottom = pct(10);
                       })),
                       leaf(with(Style{}, [](Style& s) {
                         s.position = Position::Absolute;
                         // The sides are given as left, right, top, bottom. With left and right
                         // both 0 and no width, the child spans the whole 198 px between the
                         // borders.
                         s.inset = { px(0), px(0), px(5), Dimension::automatic() };
                         s.size.height = px(10);
                       })),
                       leaf(sized(30, 30)),
                     }),
                definite(800, 600),
                { { 0, 0, 200, 200 }, { 11, 21, 50, 50 }, { 139, 129.2f, 50, 50 }, { 1, 6, 198, 10 },
                  { 11, 11, 30, 30 } } });
  // A bottom inset of 10% of 100 lifts the item by 10, hence y = -10. The neighbour stays at 50,
  // since the shift comes after the items are placed.
  c.push_back({ "relative insets shift an item without moving its neighbours",
                node(row(300, 100), { leaf(with(sized(50, 10), [](Style& s) {
                                        s.inset.left = px(5);
                                        s.inset.bottom = pct(10);
                                      })),
                                      leaf(sized(50, 10)) }),
                definite(800, 600),
                { { 0, 0, 300, 100 }, { 5, -10, 50, 10 }, { 50, 0, 50, 10 } } });
  // The content box is 400 - 40 = 360 wide, so half is 180; the full width would give 200.
  c.push_back({ "percent sizes resolve against the content box",
                node(with(row(400, 200), [](Style& s) { s.padding = { px(20), px(20), px(0), px(0) }; }),
                     { leaf(with(Style{}, [](Style& s) { s.size = { pct(50), pct(25) }; })) }),
                definite(800, 600),
                { { 0, 0, 400, 200 }, { 20, 0, 180, 50 } } });
  c.push_back({ "root percent size resolves against the available space",
                node(with(Style{}, [](Style& s) { s.size = { pct(100), pct(50) }; }), { leaf(sized(10, 10)) }),
                definite(640, 480),
                { { 0, 0, 640, 240 }, { 0, 0, 10, 10 } } });
  c.push_back({ "hidden children take no room",
                node(row(300, 100), { leaf(with(sized(100, 10), [](Style& s) { s.display = Display::None; })),
                                      leaf(sized(50, 10)) }),
                definite(800, 600),
                { { 0, 0, 300, 100 }, { 0, 0, 0, 0 }, { 0, 0, 50, 10 } } });
  // The root has no size of its own and does not fill the 800 px offered: it is 5 + 40 + 30 + 5 =
  // 80 wide and 5 + 20 + 5 = 30 high.
  c.push_back({ "auto-sized container wraps its content",
                node(with(Style{}, [](Style& s) { s.padding = { px(5), px(5), px(5), px(5) }; }),
                     { leaf(sized(40, 10)), leaf(sized(30, 20)) }),
                definite(800, 600),
                { { 0, 0, 80, 30 }, { 5, 5, 40, 10 }, { 45, 5, 30, 20 } } });
  // The whole text needs 140 px. "aaaa bbbb" takes 90 and fits in 100, so "cccc" goes to a second
  // line and the height is 40.
  c.push_back({ "text wraps under a definite width",
                node(column(100, 300), { text("aaaa bbbb cccc") }),
                definite(800, 600),
                { { 0, 0, 100, 300 }, { 0, 0, 100, 40 } } });
  c.push_back({ "text sits on one line under max-content",
                node(Style{}, { text("aaaa bbbb cccc") }),
                { AvailableSpace::max_content(), AvailableSpace::max_content() },
                { { 0, 0, 140, 20 }, { 0, 0, 140, 20 } } });
  // Min-content measures with a width limit of 0, so each word gets its own line: the widest is 50
  // and three lines make 60.
  c.push_back({ "text keeps its longest word under min-content",
                node(Style{}, { text("aa bbbbb cc") }),
                { AvailableSpace::min_content(), AvailableSpace::max_content() },
                { { 0, 0, 50, 60 }, { 0, 0, 50, 60 } } });
  // On one line the text is 70 wide and would shrink to 30, but an item's automatic minimum is its
  // min-content width. "aaaa" needs 40, so it overflows the row by 10.
  c.push_back({ "a shrinkable text item stops at its longest word",
                node(row(30, 100), { text("aaaa bb", shrink(Style{}, 1)) }),
                definite(800, 600),
                { { 0, 0, 30, 100 }, { 0, 0, 40, 100 } } });
  // The text shrinks from 100 to 80 and "cc" moves to a second line. Aligning to the start keeps
  // the measured height of 40 visible; stretching would make it 100.
  c.push_back({ "a shrinkable text item wraps to the room it gets",
                node(with(row(80, 100), [](Style& s) { s.align_items = Align::Start; }),
                     { text("aaaa bb cc", shrink(Style{}, 1)) }),
                definite(800, 600),
                { { 0, 0, 80, 100 }, { 0, 0, 80, 40 } } });
  // From zero bases each item would get 50. The text cannot go below its 80 px word, so it keeps
  // 80 and the other item gets the remaining 20.
  c.push_back({ "growing items from zero basis keep their min-content width",
                node(row(100, 50), { leaf(grow(with(Style{}, [](Style& s) { s.flex_basis = px(0); }), 1)),
                                     text("aaaaaaaa", grow(with(Style{}, [](Style& s) { s.flex_basis = px(0); }), 1)) }),
                definite(800, 600),
                { { 0, 0, 100, 50 }, { 0, 0, 20, 50 }, { 20, 0, 80, 50 } } });
  c.push_back({ "aspect ratio gives the missing side",
                node(row(300, 100), { leaf(with(Style{}, [](Style& s) {
                       s.size.width = px(80);
                       s.aspect_ratio = 2.0f;
                       // Without this the item could be stretched to 100; at the start its height
                       // comes from the ratio, 80 / 2 = 40.
                       s.align_self = Align::Start;
                     })) }),
                definite(800, 600),
                { { 0, 0, 300, 100 }, { 0, 0, 80, 40 } } });
  return c;
}

Style absolute(float w, float h) {
  return with(sized(w, h), [](Style& s) { s.position = Position::Absolute; });
}
// Takes any style, so it combines with row, column or a plain one.
Style justified(Style s, AlignContent j) {
  return with(std::move(s), [j](Style& x) { x.justify_content = j; });
}

// Cases where a browser lays out differently from a naive reading of the algorithm.
std::vector<LayoutCase> browser_cases() {
  std::vector<LayoutCase> c;
  // A min size clamps the hypothetical and flexed sizes, never the flex base size.
  c.push_back({ "growing items: a min width does not enter the base size",
                node(row(100, 10), { leaf(grow(with(Style{}, [](Style& s) { s.min_size.width = px(60); }), 1)),
                                     leaf(grow(Style{}, 1)) }),
                definite(800, 600),
                { { 0, 0, 100, 10 }, { 0, 0, 60, 10 }, { 60, 0, 40, 10 } } });
  // From bases of 0 each item gets 50, then the minimum lifts the first to 60 and leaves 40. Had
  // the minimum been the base, the split would be 80 and 20.
  c.push_back({ "growing items: a min height does not enter the base size",
                node(column(10, 100), { leaf(grow(with(Style{}, [](Style& s) { s.min_size.height = px(60); }), 1)),
                                        leaf(grow(Style{}, 1)) }),
                definite(800, 600),
                { { 0, 0, 10, 100 }, { 0, 0, 10, 60 }, { 0, 60, 10, 40 } } });

  // Absolutely positioned children without insets sit as the container's only item would.
  c.push_back({ "absolute child follows justify-content in a column",
                node(justified(column(110, 100), AlignContent::Center), { leaf(absolute(60, 40)) }),
                definite(800, 600),
                { { 0, 0, 110, 100 }, { 0, 30, 60, 40 } } });
  // The right padding of 15 is the starting edge, so x is 200 - 15 - 60 = 125. The unequal
  // paddings make a mix-up of the two sides show.
  c.push_back({ "absolute child starts from the right in row-reverse and follows align-items",
                node(with(row(200, 100), [](Style& s) {
                       s.flex_direction = FlexDirection::RowReverse;
                       s.align_items = Align::Center;
                       s.padding = { px(5), px(15), px(0), px(0) };
                     }),
                     { leaf(absolute(60, 40)) }),
                definite(800, 600),
                { { 0, 0, 200, 100 }, { 125, 30, 60, 40 } } });
  // Alone, a child under space-around is centred at (200 - 60) / 2 = 70. Wrap-reverse makes the
  // bottom the cross start, hence y = 60, and flex-end then means the top. A left inset replaces x
  // only.
  c.push_back({ "absolute child: wrap-reverse starts at the cross end, align-self wins, insets win",
                node(with(justified(row(200, 100), AlignContent::SpaceAround), [](Style& s) {
                       s.flex_wrap = FlexWrap::WrapReverse;
                     }),
                     { leaf(absolute(60, 40)),
                       leaf(with(absolute(60, 40), [](Style& s) { s.align_self = Align::FlexEnd; })),
                       leaf(with(absolute(60, 40), [](Style& s) { s.inset.left = px(7); })) }),
                definite(800, 600),
                { { 0, 0, 200, 100 }, { 70, 60, 60, 40 }, { 70, 0, 60, 40 }, { 7, 60, 60, 40 } } });

  // space-around and space-evenly fall back to safe centre: start once items overflow.
  c.push_back({ "space-around with overflowing items packs them at the start",
                node(justified(row(102, 10), AlignContent::SpaceAround),
                     { leaf(sized(40, 10)), leaf(sized(40, 10)), leaf(sized(40, 10)) }),
                definite(800, 600),
                { { 0, 0, 102, 10 }, { 0, 0, 40, 10 }, { 40, 0, 40, 10 }, { 80, 0, 40, 10 } } });
  // The items need 120 of 102. Sharing out the missing 18 px would start the first one above the
  // container, so they are packed from 0.
  c.push_back({ "space-evenly with overflowing items in a column packs them at the start",
                node(justified(column(10, 102), AlignContent::SpaceEvenly),
                     { leaf(sized(10, 40)), leaf(sized(10, 40)), leaf(sized(10, 40)) }),
                definite(800, 600),
                { { 0, 0, 10, 102 }, { 0, 0, 10, 40 }, { 0, 40, 10, 40 }, { 0, 80, 10, 40 } } });
  c.push_back({ "align-content space-around with overflowing lines packs them at the start",
                node(with(row(100, 50), [](Style& s) {
                       s.flex_wrap = FlexWrap::Wrap;
                       s.align_content = AlignContent::SpaceAround;
                     }),
                     { leaf(sized(60, 40)), leaf(sized(60, 40)) }),
                definite(800, 600),
                { { 0, 0, 100, 50 }, { 0, 0, 60, 40 }, { 0, 40, 60, 40 } } });
  // The counterpart to the overflow cases: with 60 px free, the two ends get 30 each.
  c.push_back({ "a single item under space-evenly still centres when it fits",
                node(justified(row(100, 10), AlignContent::SpaceEvenly), { leaf(sized(40, 10)) }),
                definite(800, 600),
                { { 0, 0, 100, 10 }, { 30, 0, 40, 10 } } });

  // align-content: stretch also stretches lines when min-height gives the cross size.
  c.push_back({ "wrapped lines stretch to a cross size from min-height",
                node(with(Style{}, [](Style& s) {
                       s.size.width = px(500);
                       // The lines need 400 of the 500 px, so each grows from 200 to 250. The
                       // items have fixed heights, so it shows only in the second one's y of 250.
                       s.min_size.height = px(500);
                       s.flex_wrap = FlexWrap::Wrap;
                     }),
                     { leaf(sized(400, 200)), leaf(sized(400, 200)) }),
                definite(800, 600),
                { { 0, 0, 500, 500 }, { 0, 0, 400, 200 }, { 0, 250, 400, 200 } } });
  c.push_back({ "wrapped columns stretch to a cross size from min-width, and so do their items",
                node(with(Style{}, [](Style& s) {
                       s.flex_direction = FlexDirection::Column;
                       s.size.height = px(500);
                       // Two 400 px items do not fit in one 500 px column. The two columns share
                       // the 500 px width as 250 each, and the items, having no width, fill them.
                       s.min_size.width = px(500);
                       s.flex_wrap = FlexWrap::Wrap;
                     }),
                     { leaf(with(Style{}, [](Style& s) { s.size.height = px(400); })),
                       leaf(with(Style{}, [](Style& s) { s.size.height = px(400); })) }),
                definite(800, 600),
                { { 0, 0, 500, 500 }, { 0, 0, 250, 400 }, { 250, 0, 250, 400 } } });

  // A size that min and max pin down is definite for percentages.
  c.push_back({ "percent width of a child of a root pinned by min and max width",
                node(with(Style{}, [](Style& s) {
                       s.min_size.width = px(60);
                       s.max_size.width = px(60);
                     }),
                     { leaf(with(Style{}, [](Style& s) { s.size = { pct(50), px(10) }; })) }),
                definite(800, 600),
                { { 0, 0, 60, 10 }, { 0, 0, 30, 10 } } });
  // A minimum beats a smaller maximum, so the height is 80 and not 40, and a quarter of it is 20.
  c.push_back({ "percent height of a child of a column pinned by a min above its max",
                node(with(Style{}, [](Style& s) {
                       s.flex_direction = FlexDirection::Column;
                       s.min_size.height = px(80);
                       s.max_size.height = px(40);
                     }),
                     { leaf(with(Style{}, [](Style& s) { s.size = { px(10), pct(25) }; })) }),
                definite(800, 600),
                { { 0, 0, 10, 80 }, { 0, 0, 10, 20 } } });
  return c;
}

TEST(Flex, SmallTreesLayOutAsExpected) { check_cases(flex_cases()); }
TEST(Flex, LaysOutAsBrowsersDo) { check_cases(browser_cases()); }

}  // namespace
}  // namespace layout_test
