/*
 * Exercises the layout tree itself: which handles and child lists it accepts, what it measures
 * again after a change, how it rounds, and whether extreme styles and very deep nesting get
 * through. Most layout tests describe a tree as a Spec, build it into a Built and compute it
 * there, then read layouts back through the ids, which run in depth-first order with parents
 * before children. The caching tests depend on the order of their calls, since each computation
 * starts from what the previous one left behind.
 */
#include "fixture.hpp"

#include <cmath>
#include <limits>
#include <set>

namespace layout_test {
namespace {

TEST(Tree, StaleAndForeignHandlesAreRefused) {
  Tree tree;
  const NodeId a = *tree.new_leaf({});
  const NodeId parent = *tree.new_node({}, std::vector<NodeId>{ a });
  EXPECT_EQ(*tree.child_at(parent, 0), a);
  EXPECT_EQ(tree.child_at(parent, 1).error(), Error::ChildIndexOutOfRange);

  tree.clear();
  EXPECT_EQ(tree.node_count(), 0u);
  // Every kind of access must report the stale handle as an error, including those that would
  // change the tree or start a layout.
  for (const NodeId old : { a, parent }) {
    EXPECT_FALSE(tree.contains(old));
    EXPECT_EQ(tree.style(old).error(), Error::StaleNode);
    EXPECT_EQ(tree.mark_dirty(old).error(), Error::StaleNode);
    EXPECT_EQ(tree.set_style(old, {}).error(), Error::StaleNode);
    EXPECT_EQ(tree.layout(old).error(), Error::StaleNode);
    EXPECT_EQ(tree.children(old).error(), Error::StaleNode);
    EXPECT_EQ(tree.compute_layout(old, definite(10, 10)).error(), Error::StaleNode);
  }
  // The slot is reused under a new generation; the old handle stays refused.
  const NodeId b = *tree.new_leaf({});
  EXPECT_EQ(b.slot(), a.slot());
  EXPECT_NE(b.generation(), a.generation());
  EXPECT_TRUE(tree.contains(b));
  EXPECT_FALSE(tree.contains(a));
  EXPECT_EQ(tree.new_node({}, std::vector<NodeId>{ a }).error(), Error::StaleNode);
  // A handle from a bigger tree points past this one's slots.
  EXPECT_FALSE(tree.contains(NodeId::make(500, 0)));
  EXPECT_EQ(std::string(message(Error::StaleNode)), "stale or foreign node handle");
}

TEST(Tree, ReservedGenerationIsNeverIssued) {
  // The successor of 0xFFFFFFFE is 0, so 0xFFFFFFFF is skipped when the counter wraps. As static
  // assertions these fail the build, not the run.
  static_assert(detail::next_generation(0) == 1);
  static_assert(detail::next_generation(0xFFFFFFFDu) == 0xFFFFFFFEu);
  static_assert(detail::next_generation(0xFFFFFFFEu) == 0u);
  SUCCEED();
}

TEST(Tree, ChildrenMustBeFreeAndDistinct) {
  Tree tree;
  const NodeId a = *tree.new_leaf({});
  const NodeId b = *tree.new_leaf({});
  const NodeId c = *tree.new_leaf({});
  const NodeId taken = *tree.new_leaf({});
  (void)*tree.new_node({}, std::vector<NodeId>{ taken });
  // Same slot as a live node but a generation it does not have, so only the generation comparison
  // can refuse it.
  const NodeId stale = NodeId::make(a.slot(), a.generation() + 1);
  struct Case {
    const char* name;
    std::vector<NodeId> children;
    Error error;
  };
  // Each list opens with a child that is free, so an implementation that attached children while
  // still checking them would leave that child with a parent when it reached the bad entry.
  const std::vector<Case> refused = {
    { "a repeated child", { a, a }, Error::ChildHasParent },
    { "a child repeated after others", { a, b, c, b }, Error::ChildHasParent },
    { "a child with a parent after free ones", { a, b, taken }, Error::ChildHasParent },
    { "a stale handle after free ones", { a, b, stale }, Error::StaleNode },
  };
  for (const Case& r : refused) {
    EXPECT_EQ(tree.new_node({}, r.children).error(), r.error) << r.name;
  }
  // The refused calls changed nothing: the free children are still free.
  const std::size_t before = tree.node_count();
  const NodeId p = *tree.new_node({}, std::vector<NodeId>{ a, b, c });
  EXPECT_EQ(tree.node_count(), before + 1);
  EXPECT_EQ(tree.new_node({}, std::vector<NodeId>{ b }).error(), Error::ChildHasParent);
  const auto kids = *tree.children(p);
  EXPECT_EQ(std::vector<NodeId>(kids.begin(), kids.end()), (std::vector<NodeId>{ a, b, c }));
}

// A panel of rows, each with three text labels.
Spec panel(int rows) {
  Style column;
  column.flex_direction = FlexDirection::Column;
  column.size.width = px(300);
  std::vector<Spec> row_specs;
  for (int r = 0; r < rows; ++r) {
    Style row_style;
    row_style.gap.width = px(4);
    row_style.padding = { px(2), px(2), px(2), px(2) };
    row_specs.push_back(node(row_style, { text("name " + std::to_string(r)), text("value"), text("x") }));
  }
  return node(column, std::move(row_specs));
}

TEST(Tree, DirtyMarkingRemeasuresOnlyTheChangedPath) {
  Built b;
  build(b, panel(5));
  b.compute(definite(800, 600));
  // Guards the zero expected below: without it, a callback that never ran would also pass.
  EXPECT_GT(b.measure_calls, 0);
  const Layout before = *b.tree.layout(b.ids[0]);

  // Nothing dirty: nothing is measured again.
  b.measure_calls = 0;
  b.compute(definite(800, 600));
  EXPECT_EQ(b.measure_calls, 0);

  // ids: 0 panel, then per row r: 1 + 4r the row, 2 + 4r .. 4 + 4r its labels.
  const NodeId changed = b.ids[2 + 4 * 2];
  // With row 2 this is id 10, so the dirty path is ids 0, 9 and 10. The sibling labels 11 and 12
  // and the other rows must stay clean.
  ASSERT_TRUE(b.tree.mark_dirty(changed));
  for (std::size_t i = 0; i < b.ids.size(); ++i) {
    const bool on_path = i == 0 || i == 1 + 4 * 2 || b.ids[i] == changed;
    EXPECT_EQ(*b.tree.dirty(b.ids[i]), on_path) << i;
  }
  std::set<NodeId> measured;
  // Wraps the usual measure callback to record which leaves are asked for. A set is enough because
  // one leaf may be measured several times under different constraints.
  auto m = [&](KnownSize k, AvailableSize a, NodeId id) {
    measured.insert(id);
    return b.measure(k, a, id);
  };
  ASSERT_TRUE(b.tree.compute_layout(b.ids[0], definite(800, 600), m));
  EXPECT_EQ(measured, std::set<NodeId>{ changed });
  // The text itself has not changed yet, so measuring it again must give back the same panel
  // layout.
  EXPECT_EQ(*b.tree.layout(b.ids[0]), before);
  for (const NodeId id : b.ids) EXPECT_FALSE(*b.tree.dirty(id));

  // A longer text after marking its leaf dirty moves its right-hand neighbours only.
  b.contents[changed].text = "a much longer name";
  // Copies are taken before the new computation: id 11 sits right of the changed label, id 7 is in
  // the same position one row higher.
  const Layout neighbour = *b.tree.layout(b.ids[3 + 4 * 2]);
  const Layout other_row = *b.tree.layout(b.ids[3 + 4 * 1]);
  ASSERT_TRUE(b.tree.mark_dirty(changed));
  b.compute(definite(800, 600));
  EXPECT_GT(b.tree.layout(b.ids[3 + 4 * 2])->location.x, neighbour.location.x);
  EXPECT_EQ(*b.tree.layout(b.ids[3 + 4 * 1]), other_row);
  // The re-layout, rounding included, equals a layout of the changed tree from scratch.
  Built fresh;
  build(fresh, panel(5));
  // Contents are keyed by node id and the two trees issue their own handles, so the entries are
  // carried over by position: both trees were built from the same panel and number their nodes
  // alike.
  fresh.contents.clear();
  for (std::size_t i = 0; i < b.ids.size(); ++i) {
    if (const auto it = b.contents.find(b.ids[i]); it != b.contents.end()) fresh.contents[fresh.ids[i]] = it->second;
  }
  fresh.compute(definite(800, 600));
  for (std::size_t i = 0; i < b.ids.size(); ++i) {
    EXPECT_EQ(*b.tree.layout(b.ids[i]), *fresh.tree.layout(fresh.ids[i])) << i;
    // The unrounded values are compared too, because rounding could hide a small drift between the
    // incremental and the fresh result.
    EXPECT_EQ(*b.tree.unrounded_layout(b.ids[i]), *fresh.tree.unrounded_layout(fresh.ids[i])) << i;
  }

  // A style change dirties like a mark and takes effect.
  Style wide = **b.tree.style(b.ids[4]);
  wide.size.width = px(77);
  ASSERT_TRUE(b.tree.set_style(b.ids[4], wide));
  EXPECT_TRUE(*b.tree.dirty(b.ids[0]));
  b.compute(definite(800, 600));
  EXPECT_EQ(b.tree.layout(b.ids[4])->size.width, 77.0f);
}

// Nothing is marked dirty between the three computations. A size cached with the callback (three
// characters, 30 wide) must not answer a computation without one, where the leaf has no content
// size, nor the other way round.
TEST(Tree, SwitchingBetweenMeasuredAndUnmeasuredDropsCaches) {
  Built b;
  build(b, node(Style{}, { text("abc") }));
  b.compute(definite(100, 100));
  EXPECT_EQ(b.tree.layout(b.ids[1])->size.width, 30.0f);
  ASSERT_TRUE(b.tree.compute_layout(b.ids[0], definite(100, 100)));
  EXPECT_EQ(b.tree.layout(b.ids[1])->size.width, 0.0f);
  b.compute(definite(100, 100));
  EXPECT_EQ(b.tree.layout(b.ids[1])->size.width, 30.0f);
}

// Absolute rectangles from the parent-relative layouts.
void absolute(const Tree& tree, NodeId id, float px_, float py, std::vector<Rect>& out) {
  const Layout l = *tree.layout(id);
  const Rect r{ px_ + l.location.x, py + l.location.y, l.size.width, l.size.height };
  // The parent is stored before its children, so positions in the output match the depth-first
  // ids.
  out.push_back(r);
  const std::span<const NodeId> kids = *tree.children(id);
  for (const NodeId child : kids) absolute(tree, child, r.x, r.y, out);
}

TEST(Tree, RoundingKeepsEdgesWholeAndTouching) {
  // Three equal columns of a 100.5 px row, nested twice, at a fractional offset.
  Style outer = sized(301, 50);
  outer.padding.left = px(0.3f);
  Style row;
  row.size = { px(100.5f), px(20) };
  row.margin.left = px(0.4f);
  Style third;
  third.flex_grow = 1;
  auto make_row = [&] { return node(row, { leaf(third), leaf(third), leaf(third) }); };
  const Spec spec = node(outer, { make_row(), make_row() });

  for (const Rounding rounding : { Rounding::On, Rounding::Off }) {
    Built b;
    b.tree.set_rounding(rounding);
    build(b, spec);
    b.compute(definite(800, 600));
    std::vector<Rect> rects;
    absolute(b.tree, b.ids[0], 0, 0, rects);
    bool any_fraction = false;
    for (const Rect& r : rects) {
      for (const float v : { r.x, r.y, r.x + r.w, r.y + r.h }) {
        any_fraction |= v != std::round(v);
      }
    }
    // Checks both directions: whole edges with rounding on, and at least one fractional edge with
    // it off, which proves that the input really needs rounding.
    EXPECT_EQ(any_fraction, rounding == Rounding::Off);
    if (rounding == Rounding::On) {
      // Siblings in each row touch: one's right edge is the next one's left edge.
      for (const std::size_t first : { 2u, 6u }) {
        EXPECT_EQ(rects[first].x + rects[first].w, rects[first + 1].x);
        EXPECT_EQ(rects[first + 1].x + rects[first + 1].w, rects[first + 2].x);
      }
    }
  }
}

}  // namespace
}  // namespace layout_test

namespace layout_test {
namespace {

// Feeds infinities, NaN, negative sizes and far-off grid lines through layout. No rectangles are
// expected; the point is that every computation finishes.
TEST(Tree, HostileStylesLayOutWithoutFailing) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<Style> styles;
  styles.push_back(with(Style{}, [&](Style& s) { s.size = { px(inf), px(nan) }; }));
  styles.push_back(with(Style{}, [&](Style& s) {
    s.size = { px(-50), pct(-20) };
    s.padding = { px(-5), px(nan), pct(inf), px(3) };
    s.flex_grow = nan;
    s.flex_shrink = -1;
  }));
  styles.push_back(with(Style{}, [&](Style& s) { s.aspect_ratio = nan; s.size.width = px(10); }));
  styles.push_back(with(Style{}, [&](Style& s) {
    s.display = Display::Grid;
    s.size.width = px(1e30f);
    // Dividing 1e30 by 1e-30 asks for 1e60 repetitions, beyond the range of a float, so the track
    // count cannot be taken straight from the quotient.
    s.grid_template_columns = { TrackRepeat{ TrackRepeat::Count::AutoFill, 0, { TrackSize::px(1e-30f) } } };
  }));
  styles.push_back(with(Style{}, [&](Style& s) {
    s.display = Display::Grid;
    s.grid_template_rows = { TrackRepeat{ TrackRepeat::Count::Fixed, 0, {} }, TrackSize::fr(nan) };
  }));
  for (const Style& parent : styles) {
    Style child = parent;
    child.grid_column = { GridPlacement::line(-32768), GridPlacement::span(3) };
    child.grid_row = { GridPlacement::line(300), GridPlacement::line(-300) };
    Built b;
    build(b, node(parent, { text("some words here", child), leaf(parent) }));
    for (const AvailableSize a : { definite(nan, inf), definite(800, 600),
                                   AvailableSize{ AvailableSpace::min_content(), AvailableSpace::max_content() } }) {
      b.compute(a);
    }
  }
}


// A chain of nested nodes deeper than a thread's stack holds at the algorithms' rate of
// recursion: each display in turn, every level padded around a leaf, laid out from scratch,
// then again with a measure callback after the leaf changed (every node relaid).
TEST(Tree, ChainsDeeperThanTheStackLayOut) {
  constexpr int DEPTH = 20000;
  // The tree is built from the leaf upwards, since a node takes its children at creation. A plain
  // loop also keeps the construction free of recursion.
  Tree tree;
  NodeId below = *tree.new_leaf(with(Style{}, [](Style& s) { s.size = { px(7), px(3) }; }));
  const NodeId leaf_id = below;
  const Display displays[] = { Display::Flex, Display::Block, Display::Grid };
  for (int level = 0; level < DEPTH; ++level) {
    Style s;
    s.display = displays[level % 3];
    s.padding = { px(0.5f), px(0.5f), px(0), px(1) };
    below = *tree.new_node(std::move(s), std::vector<NodeId>{ below });
  }
  const AvailableSize content{ AvailableSpace::max_content(), AvailableSpace::max_content() };
  ASSERT_TRUE(tree.compute_layout(below, content));
  // Every level adds 0.5 + 0.5 to the width and 0 + 1 to the height. Halves of this size are exact
  // in a float, so exact equality holds: 20007 and 20003.
  EXPECT_EQ(tree.layout(below)->size.width, 7.0f + DEPTH);
  EXPECT_EQ(tree.layout(below)->size.height, 3.0f + DEPTH);
  ASSERT_TRUE(tree.set_style(leaf_id, with(Style{}, [](Style& s) { s.size = { px(9), px(3) }; })));
  // The leaf has a definite size, so the zero returned here must not show: its width stays 9.
  const auto measure = [](KnownSize, AvailableSize, NodeId) { return Size<float>{ 0, 0 }; };
  ASSERT_TRUE(tree.compute_layout(below, content, measure));
  EXPECT_EQ(tree.layout(below)->size.width, 9.0f + DEPTH);
  EXPECT_EQ(tree.layout(leaf_id)->size.width, 9.0f);
}

}  // namespace
}  // namespace layout_test
