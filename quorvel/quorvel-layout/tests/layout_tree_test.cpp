/*
 * Runs the layout wrapper on small scenes built by hand and compares the rectangles read back by
 * node id. A test makes leaves first, links them under a parent, lays out from a root and then
 * queries the resulting map. Trees are local to a test or a loop pass, since ids stop being valid
 * once their tree is cleared. The recycling tests move one run's map into the next and check both
 * its contents and its capacity. Error returns, the fatal exit on a stale id and the leaf sizing
 * arithmetic are covered at the end.
 */
#include "quorvel_layout/quorvel_layout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvel_layout {
namespace {

using layout::Dimension;

// Both axes are definite, so the expected rectangle does not depend on the measure callback.
LayoutStyle sized(float w, float h) {
  LayoutStyle s;
  s.size = { Dimension::px(w), Dimension::px(h) };
  return s;
}

// Every leaf measures 33.3 × 10.
MeasuredSize fixed_measure(KnownSize known, AvailableSize, LayoutNodeId) {
  // An axis the engine already knows must win; the fixed numbers fill in just the open ones.
  return { known.width.value_or(33.3f), known.height.value_or(10.0f) };
}

TEST(LayoutTree, RootWithoutChildrenIsOneRectangleAtTheOrigin) {
  LayoutTree tree;
  const LayoutNodeId root = *tree.leaf(sized(120, 30));
  // The callback would answer 33.3 × 10, so getting 120 × 30 shows that the style's size decides.
  const auto map = tree.compute_with_measure_reciclando(root, 800, 600, fixed_measure);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->size(), 1u);
  EXPECT_EQ(map->get(root), (Rect{ 0, 0, 120, 30 }));
}

TEST(LayoutTree, RectanglesAreAbsoluteAndWholeWhenRounded) {
  // A padded column holding a row of three measured leaves, at fractional offsets.
  for (const layout::Rounding rounding : { layout::Rounding::On, layout::Rounding::Off }) {
    LayoutTree tree;
    // The flag belongs to the engine tree and has to be set before the run, because flattening
    // reads locations the engine has already rounded.
    tree.engine().set_rounding(rounding);
    std::vector<LayoutNodeId> leaves;
    for (int i = 0; i < 3; ++i) leaves.push_back(*tree.leaf({}));
    LayoutStyle row;
    row.padding.left = Dimension::px(0.4f);
    row.margin.top = Dimension::px(2.3f);
    const LayoutNodeId r = *tree.node(row, leaves);
    LayoutStyle column;
    column.flex_direction = layout::FlexDirection::Column;
    // The first entry shows up in x and the third in y, as the expected sums below rely on.
    column.padding = { Dimension::px(5.25f), Dimension::px(0), Dimension::px(3.5f), Dimension::px(0) };
    const LayoutNodeId root = *tree.node(column, std::vector<LayoutNodeId>{ r });
    const auto map = tree.compute_with_measure_reciclando(root, 800, 600, fixed_measure);
    ASSERT_TRUE(map);
    ASSERT_EQ(map->size(), 5u);

    bool fractional = false;
    for (const LayoutNodeId id : { root, r, leaves[0], leaves[1], leaves[2] }) {
      const Rect rect = *map->get(id);
      // Right and bottom edges are tested as well as origins, so a whole position with a
      // fractional size would still be caught.
      for (const float v : { rect.x, rect.y, rect.x + rect.w, rect.y + rect.h }) {
        fractional |= v != std::round(v);
      }
    }
    // One comparison serves both modes: with rounding no edge may be fractional, without it at
    // least one must be.
    EXPECT_EQ(fractional, rounding == layout::Rounding::Off);
    const Rect first = *map->get(leaves[0]);
    const Rect second = *map->get(leaves[1]);
    if (rounding == layout::Rounding::On) {
      // Unrounded, the shared edge lies at 5.65 + 33.3 = 38.95.
      EXPECT_EQ(first.x + first.w, second.x);  // neighbours still touch
      EXPECT_EQ(first.x, 6.0f);                // round(5.25 + 0.4)
      EXPECT_EQ(first.y, 6.0f);                // round(3.5 + 2.3)
    } else {
      EXPECT_FLOAT_EQ(first.x, 5.65f);
      EXPECT_FLOAT_EQ(first.y, 5.8f);
      EXPECT_FLOAT_EQ(second.x, 5.65f + 33.3f);
    }
  }
}

// Flattening starts at the root and follows child links, so a node that was never linked gets no
// entry even though it lives in the same tree.
TEST(LayoutTree, NodesOutsideTheRootAreAbsent) {
  LayoutTree tree;
  const LayoutNodeId other = *tree.leaf(sized(5, 5));
  const LayoutNodeId root = *tree.leaf(sized(10, 10));
  const auto map = tree.compute(root, 100, 100);
  ASSERT_TRUE(map);
  EXPECT_TRUE(map->get(root));
  EXPECT_FALSE(map->get(other));
}

TEST(LayoutTree, ComputeMeasuresLeavesAsZero) {
  LayoutTree tree;
  const LayoutNodeId text = *tree.leaf({});
  const LayoutNodeId root = *tree.node({}, std::vector<LayoutNodeId>{ text });
  // Records ids rather than a count, since the engine may ask about one leaf several times.
  std::vector<LayoutNodeId> asked;
  auto measure = [&](KnownSize k, AvailableSize a, LayoutNodeId id) {
    asked.push_back(id);
    return fixed_measure(k, a, id);
  };
  auto measured = tree.compute_with_measure_reciclando(root, 100, 100, measure);
  ASSERT_TRUE(measured);
  EXPECT_EQ(measured->get(text)->w, std::round(33.3f));
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(asked.empty());
  for (const LayoutNodeId id : asked) EXPECT_EQ(id, text);  // only leaves, by their own id

  // Nothing was marked dirty since the measured run, so a leftover 33-wide result would show up
  // here.
  const auto zero = tree.compute(root, 100, 100);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->get(text), (Rect{ 0, 0, 0, 0 }));
}

TEST(LayoutTree, PreviousMapIsReusedAndShrunkByTheReuseRule) {
  LayoutTree tree;
  std::vector<LayoutNodeId> many;
  // 999 leaves and their parent give the 1000 entries expected below.
  for (int i = 0; i < 999; ++i) many.push_back(*tree.leaf(sized(1, 1)));
  const LayoutNodeId big = *tree.node({}, many);
  auto map = tree.compute_with_measure_reciclando(big, 800, 600, fixed_measure);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->size(), 1000u);
  const std::size_t grown = map->capacity();

  std::vector<LayoutNodeId> few;
  for (int i = 0; i < 9; ++i) few.push_back(*tree.leaf(sized(1, 1)));
  const LayoutNodeId small = *tree.node({}, few);
  // The first reuse only clears (the map was full); stale entries are gone.
  map = tree.compute_with_measure_reciclando(small, 800, 600, fixed_measure, std::move(*map));
  ASSERT_TRUE(map);
  EXPECT_EQ(map->size(), 10u);
  EXPECT_FALSE(map->get(big));
  // Clearing looked at 1000 entries, not at the 10 about to be written, so the storage was kept.
  EXPECT_EQ(map->capacity(), grown);
  // The next one sees 10 entries in room for 1,000 and keeps room for 20.
  map = tree.compute_with_measure_reciclando(small, 800, 600, fixed_measure, std::move(*map));
  ASSERT_TRUE(map);
  // Tree, root and size are unchanged, yet the map is not handed back untouched: its capacity
  // exceeds 4 × 10, so `still_current` refuses it and `limpiar` cuts the table to 2 × 10.
  EXPECT_EQ(map->capacity(), 20u);
  EXPECT_EQ(map->size(), 10u);
}

// A handed-back map must read exactly as a fresh run would, whatever happened in between.
TEST(LayoutTree, RecycledMapMatchesAFreshRunAfterEachKindOfChange) {
  struct Scene {
    LayoutTree tree;
    // The measure callbacks read this through a reference, so a new value takes effect at the next
    // measurement.
    float label_width { 40 };
    // `other` is never linked under `root`.
    LayoutNodeId root, row, label, other;
  };
  struct Case {
    const char* what;
    // Runs between the first layout and the recycled one, and may touch the scene or the map about
    // to be handed in.
    void (*change)(Scene&, ComputedLayout&);
    // Applies to the recycled and fresh runs; the first run always uses 800.
    float width;
  };
  const Case cases[] = {
    { "nothing", [](Scene&, ComputedLayout&) {}, 800 },
    { "a leaf's measure, marked dirty",
      [](Scene& s, ComputedLayout&) {
        // The tree cannot see this change. Without the dirty mark the root would stay clean and
        // the old map, with a label 40 wide, would be handed back.
        s.label_width = 90;
        ASSERT_TRUE(s.tree.engine().mark_dirty(s.label.engine()));
      },
      800 },
    { "a style", [](Scene& s, ComputedLayout&) { ASSERT_TRUE(s.tree.engine().set_style(s.row.engine(), sized(300, 50))); }, 800 },
    { "the available width", [](Scene&, ComputedLayout&) {}, 500 },
    { "a run from another root in between",
      [](Scene& s, ComputedLayout&) {
        auto m = [&s](KnownSize k, AvailableSize, LayoutNodeId) { return MeasuredSize{ k.width.value_or(s.label_width), 10 }; };
        // This run takes a new stamp, so the map from the earlier run no longer matches, although
        // its root and size will.
        ASSERT_TRUE(s.tree.compute_with_measure_reciclando(s.row, 120, 90, m));
      },
      800 },
    { "a run without a measure in between",
      [](Scene& s, ComputedLayout&) { ASSERT_TRUE(s.tree.compute(s.root, 800, 600)); }, 800 },
    { "the map written by its owner", [](Scene& s, ComputedLayout& map) { map.insert_or_assign(s.other, Rect{ 1, 2, 3, 4 }); }, 800 },
    { "a node outside the root", [](Scene& s, ComputedLayout&) { ASSERT_TRUE(s.tree.engine().mark_dirty(s.other.engine())); }, 800 },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene per case keeps one change from leaking into the next.
    Scene s;
    auto measure = [&s](KnownSize k, AvailableSize, LayoutNodeId) { return MeasuredSize{ k.width.value_or(s.label_width), 10 }; };
    s.label = *s.tree.leaf({});
    const LayoutNodeId fixed = *s.tree.leaf(sized(60, 20));
    const std::vector<LayoutNodeId> row_children { s.label, fixed };
    s.row = *s.tree.node({}, row_children);
    const std::vector<LayoutNodeId> root_children { s.row };
    s.root = *s.tree.node({}, root_children);
    s.other = *s.tree.leaf(sized(5, 5));
    auto first = s.tree.compute_with_measure_reciclando(s.root, 800, 600, measure);
    ASSERT_TRUE(first);
    ComputedLayout map = std::move(*first);
    c.change(s, map);
    auto recycled = s.tree.compute_with_measure_reciclando(s.root, c.width, 600, measure, std::move(map));
    ASSERT_TRUE(recycled);
    // With no previous map the reuse check is skipped, which makes this the reference. It comes
    // second so that it cannot influence the recycled result.
    auto fresh = s.tree.compute_with_measure_reciclando(s.root, c.width, 600, measure);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(recycled->size(), fresh->size());
    for (const LayoutNodeId id : { s.root, s.row, s.label, fixed }) EXPECT_EQ(recycled->get(id), fresh->get(id));
    // Matters most where the owner wrote `other` into the map: handing that map back would keep
    // the extra entry.
    EXPECT_FALSE(recycled->get(s.other));
  }
}

// After `clear` the old root is stale: the handed-back map is not taken for a layout of it.
TEST(LayoutTree, RecycledMapOfAClearedTreeIsRefused) {
  LayoutTree tree;
  const LayoutNodeId root = *tree.leaf(sized(10, 10));
  auto map = tree.compute_with_measure_reciclando(root, 800, 600, fixed_measure);
  ASSERT_TRUE(map);
  // `clear` leaves the record of the last run alone, so stamp, root and size still match; the
  // dirty query on the stale root is what refuses the map, and the layout then fails.
  tree.clear();
  EXPECT_FALSE(tree.compute_with_measure_reciclando(root, 800, 600, fixed_measure, std::move(*map)));
}

TEST(ComputedLayout, LimpiarShrinksOnlyWhenFourTimesTooBig) {
  struct Case {
    std::size_t used;
    bool shrinks;
  };
  // After 1000 entries, 10 used allow a capacity of 40 and force a shrink to 20, while 300 used
  // allow 1200 and keep the table.
  for (const Case c : { Case{ 10, true }, Case{ 300, false } }) {
    ComputedLayout map;
    for (std::uint64_t i = 0; i < 1000; ++i) map.insert_or_assign({ i }, Rect{});
    map.limpiar();
    const std::size_t before = map.capacity();
    for (std::uint64_t i = 0; i < c.used; ++i) map.insert_or_assign({ i }, Rect{});
    map.limpiar();
    EXPECT_TRUE(map.size() == 0);
    if (c.shrinks) EXPECT_EQ(map.capacity(), 2 * c.used);
    else EXPECT_EQ(map.capacity(), before);
  }
}

TEST(LayoutTree, EngineFailuresBecomeLayoutErrors) {
  LayoutTree tree;
  const LayoutNodeId child = *tree.leaf({});
  tree.clear();
  const auto refused = tree.node({}, std::vector<LayoutNodeId>{ child });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, LayoutError::Kind::Engine);
  EXPECT_EQ(to_string(refused.error()), "layout: stale or foreign node handle");
  EXPECT_EQ(debug_string(refused.error()), "Engine(\"stale or foreign node handle\")");
  // Both paths return an error because the engine's layout step fails before `flatten` could end
  // the program.
  EXPECT_FALSE(tree.compute(child, 10, 10));
  EXPECT_FALSE(tree.compute_with_measure_reciclando(child, 10, 10, fixed_measure));
}

// Calls `flatten` directly, as a normal run would stop earlier with an error. The statement
// executes in a child process, whose exit code and stderr text are matched.
TEST(LayoutTreeDeathTest, FlattenOfAStaleIdStopsTheProgram) {
  LayoutTree tree;
  const LayoutNodeId gone = *tree.leaf({});
  tree.clear();
  ComputedLayout out;
  EXPECT_EXIT((void)flatten(tree, gone, 0, 0, out), testing::ExitedWithCode(101), "layout flatten");
}

TEST(MeasureIntrinsic, SizesALeafFromItsNaturalSize) {
  using S = AvailableSpace;
  struct Case {
    KnownSize known;
    AvailableSize available;
    float iw, ih;
    MeasuredSize expected;
  };
  // For a natural 200 × 100, a definite 50 gives width 50 and height 100 / 200 × 50 = 25, while a
  // known width of 80 beats the available 50 and gives 40. A natural width of 0 keeps the height
  // of 30 instead of dividing by zero, and a definite -10 is clamped to 0.
  const Case cases[] = {
    { {}, { S::max_content(), S::max_content() }, 200, 100, { 200, 100 } },
    { {}, { S::min_content(), S::max_content() }, 200, 100, { 0, 0 } },
    { {}, { S::definite(50), S::max_content() }, 200, 100, { 50, 25 } },
    { {}, { S::definite(500), S::max_content() }, 200, 100, { 200, 100 } },
    { { 80.0f, std::nullopt }, { S::definite(50), S::max_content() }, 200, 100, { 80, 40 } },
    { { std::nullopt, 7.0f }, { S::max_content(), S::max_content() }, 200, 100, { 200, 7 } },
    { {}, { S::max_content(), S::max_content() }, 0, 30, { 0, 30 } },
    { {}, { S::max_content(), S::max_content() }, -5, -5, { 0, 0 } },
    { {}, { S::definite(-10), S::max_content() }, 200, 0, { 0, 0 } },
  };
  for (const Case& c : cases) {
    // Exact comparison holds because the ratio here is 0.5 or 0, which floats represent exactly.
    EXPECT_EQ(measure_intrinsic(c.known, c.available, c.iw, c.ih), c.expected)
        << c.iw << "x" << c.ih;
  }
}

}  // namespace
}  // namespace quorvel_layout
