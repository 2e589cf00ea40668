/*
 * Checks two kinds of subtree that are built late: memoised ones, spliced into an already laid out
 * frame, and layout builders, called with the size their node was given. For a memo, the builder
 * is taken out of the view, the view is mounted with a placeholder leaf and laid out, and splicing
 * then either runs the builder or reuses the registry's entry. Shared counters and lists record
 * the builder calls, so a test can tell reuse from rebuilding. For layout builders, the sizes are
 * collected in pre-order from one layout and handed out in the same order when the view is
 * expanded.
 */
#include "quorvel_compositor/layout_builder.hpp"
#include "quorvel_compositor/render/memo.hpp"
#include "quorvel_compositor/render/montaje.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include "test_msg.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qc = quorvel_compositor;
namespace memo = quorvel_compositor::render::memo;
namespace montaje = quorvel_compositor::render::montaje;
using test_msg::Counted;
using test_msg::Msg;
using test_msg::Tap;
using View = qc::View<Msg>;

namespace {

// Spliced nodes are numbered downwards from here, apart from the ids the layout tree gives to
// mounted nodes.
constexpr std::uint64_t TOP = memo::FIRST_SYNTHETIC_ID;

View box(float w, float h) { return View {}.width(qc::px(w)).height(qc::px(h)); }

// A memo of `count` boxes in a column, counting its builder's calls.
qc::MemoNode<Msg> boxes(std::uint64_t key, std::uint64_t deps, int count, std::shared_ptr<int> calls) {
  // The counter is shared because the builder is moved into the frame while the test goes on
  // reading the count. Each box gets its index as its message, so a spliced node can be told from
  // its siblings.
  return { std::make_shared<const std::function<View()>>([count, calls] {
             ++*calls;
             std::vector<View> c;
             for (int i = 0; i < count; ++i) c.push_back(box(10, 5).on_click(Tap { i }));
             return View {}.column().children(std::move(c));
           }),
           key, deps };
}

// One window frame: memo builders taken, mounted, laid out, spliced.
struct Window {
  // The registry is what carries memos from one frame to the next; the mounted list and the layout
  // are replaced by every call to `frame`.
  memo::MemoRegistry<Msg> registry;
  qc::Mounted<Msg> mounted;
  qc::ComputedLayout layout;

  // `root_width` replaces the root's laid-out width (layout rounds to whole pixels).
  void frame(View v, float w = 200, float h = 200, std::optional<float> root_width = std::nullopt) {
    std::vector<memo::CollectedBuilder<Msg>> builders;
    // Has to come before mounting, which consumes the view and keeps only a memo's key.
    memo::take_memo_builders(v, builders);
    qc::LayoutTree tree;
    mounted = montaje::mount(tree, std::move(v));
    auto l = qc::layout_mounted(tree, mounted, qc::testing::shared_typesetter(), w, h);
    // A failed assertion leaves only `frame`, not the calling test, which then goes on with the
    // previous layout.
    ASSERT_TRUE(l);
    layout = std::move(*l);
    // The override sits between layout and splicing because splicing reads the placeholder's
    // rectangle to decide on reuse.
    if (root_width) {
      qc::Rect r = *layout.get(mounted.root);
      r.w = *root_width;
      layout.insert_or_assign(mounted.root, r);
    }
    memo::splice_memos(mounted, layout, builders, registry, qc::testing::shared_typesetter());
  }
};

}  // namespace

TEST(Memo, TakingBuildersLeavesKeyAndDeps) {
  auto calls = std::make_shared<int>(0);
  View v = View {}.children({ View {}.memo(boxes(1, 10, 2, calls)).width(qc::px(30)), View {}.memo(boxes(2, 20, 1, calls)) });
  std::vector<memo::CollectedBuilder<Msg>> got;
  memo::take_memo_builders(v, got);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].key, 1u);
  EXPECT_EQ(got[0].deps, 10u);
  // The width was set on the view after `memo`, so the collected style is the view's final one.
  EXPECT_EQ(got[0].style.size.width, qc::px(30));
  EXPECT_EQ(got[1].key, 2u);
  // Only the builder is moved out; the record stays with its key, which the mounted placeholder
  // needs.
  EXPECT_EQ(v.children()[0].rare()->memo->builder, nullptr);
  EXPECT_EQ(v.children()[0].rare()->memo->key, 1u);
  // A second walk finds no builder left.
  std::vector<memo::CollectedBuilder<Msg>> again;
  memo::take_memo_builders(v, again);
  EXPECT_TRUE(again.empty());
  // Collecting never runs a builder.
  EXPECT_EQ(*calls, 0);
}

TEST(Memo, SplicesWithSyntheticIdsAndShiftsLaterNodes) {
  auto calls = std::make_shared<int>(0);
  Window w;
  // root, memo 1 (column of 2), marker, memo 2 (column of 1)
  const auto make = [&] {
    return View {}.column().children({ View {}.memo(boxes(1, 0, 2, calls)).width(qc::px(40)).height(qc::px(20)),
                                       View {}.text("after", 12, {}).height(qc::px(10)),
                                       View {}.memo(boxes(2, 0, 1, calls)).width(qc::px(40)).height(qc::px(20)) });
  };
  w.frame(make());
  // The mount makes 4 nodes; the memos add 3 (a column and two boxes) and 2 (a column and one
  // box), which gives the 9 below.
  EXPECT_EQ(*calls, 2);
  // root, placeholder 1, column, box, box, "after", placeholder 2, column, box
  ASSERT_EQ(w.mounted.nodes.size(), 9u);
  std::vector<std::size_t> ends;
  for (const auto& n : w.mounted.nodes) ends.push_back(n.subtree_end);
  // Each splice moves the ends after it. "after" ended at 3 and moves by the first memo's 3 nodes
  // to 6; placeholder 2 ended at 4, moves to 7, and its own 2 nodes bring it to 9. The root covers
  // both, 4 + 3 + 2 = 9.
  EXPECT_EQ(ends, (std::vector<std::size_t> { 9, 5, 5, 4, 5, 6, 9, 9, 9 }));
  const std::vector<std::uint64_t> ids = { w.mounted.nodes[2].layout.value, w.mounted.nodes[3].layout.value,
                                           w.mounted.nodes[4].layout.value, w.mounted.nodes[7].layout.value,
                                           w.mounted.nodes[8].layout.value };
  // The numbering runs on from one memo to the next within a frame: the first uses three ids, so
  // the second starts at `TOP - 3`.
  EXPECT_EQ(ids, (std::vector<std::uint64_t> { TOP, TOP - 1, TOP - 2, TOP - 3, TOP - 4 }));
  EXPECT_EQ(w.mounted.nodes[5].text->text, "after");
  // Rectangles are placed at the placeholder.
  const auto placeholder2 = *w.layout.get(w.mounted.nodes[6].layout);
  // Placeholder 2 lies below siblings 20 and 10 high, so a subtree left at its own origin would
  // fail the y check.
  const auto box = *w.layout.get(w.mounted.nodes[8].layout);
  EXPECT_EQ(box.x, placeholder2.x);
  EXPECT_EQ(box.y, placeholder2.y);
  EXPECT_EQ(box.w, 10);
  EXPECT_EQ(box.h, 5);
  // The spliced nodes carry their messages.
  EXPECT_EQ(w.mounted.nodes[4].on_click, std::optional<Msg>(Tap { 1 }));
}

// The first frame always builds once, so a final count of 1 means reuse and 2 a rebuild. A new
// `Window` for each case keeps entries of earlier cases out. The half-pixel case shows that the
// width is not rounded before it is compared: 40 against 40.5 rebuilds.
TEST(Memo, ReusedWhileKeyDepsAndSizeHold) {
  struct Case {
    const char* name;
    std::uint64_t deps;
    float width;
    int calls_after;  // builder calls after the second frame
  };
  const Case cases[] = {
    { "unchanged", 7, 40, 1 },
    { "deps changed", 8, 40, 2 },
    { "half a pixel wider", 7, 40.5f, 2 },
  };
  for (const Case& c : cases) {
    auto calls = std::make_shared<int>(0);
    Window w;
    // The memo is the root; its width is set after layout, which rounds to whole pixels.
    w.frame(View {}.memo(boxes(1, 7, 3, calls)), 40, 20, 40.0f);
    w.frame(View {}.memo(boxes(1, c.deps, 3, calls)), 40, 20, c.width);
    EXPECT_EQ(*calls, c.calls_after) << c.name;
    // The placeholder, its column and three boxes.
    EXPECT_EQ(w.mounted.nodes.size(), 5u) << c.name;
    // Reused or not, the spliced ids start afresh at the top.
    EXPECT_EQ(w.mounted.nodes[1].layout.value, TOP) << c.name;
  }
}

// An entry lasts only while each frame shows its key. The empty frame drops it, so the third frame
// builds again although key and deps are those of the first, which makes two calls.
TEST(Memo, FramesWithoutTheKeyDropItsEntry) {
  auto calls = std::make_shared<int>(0);
  Window w;
  w.frame(View {}.memo(boxes(1, 0, 1, calls)));
  w.frame(View {});
  EXPECT_EQ(w.registry.entries.size(), 0u);
  w.frame(View {}.memo(boxes(1, 0, 1, calls)));
  EXPECT_EQ(*calls, 2);
}

// Both memos have key 1 and deps 0 but different builders. The first fills its placeholder; the
// other builder is never called, and its placeholder keeps its key but stays a leaf, its end (6)
// one past its own index (5).
TEST(Memo, DuplicateKeysKeepTheFirst) {
  auto first = std::make_shared<int>(0);
  auto second = std::make_shared<int>(0);
  Window w;
  w.frame(View {}.column().children({ View {}.memo(boxes(1, 0, 2, first)).height(qc::px(20)),
                                      View {}.memo(boxes(1, 0, 1, second)).height(qc::px(20)) }));
  EXPECT_EQ(*first, 1);
  EXPECT_EQ(*second, 0);
  // root, placeholder + column + 2 boxes, the second placeholder alone.
  EXPECT_EQ(w.mounted.nodes.size(), 6u);
  EXPECT_EQ(w.mounted.nodes[5].memo_key, 1u);
  EXPECT_EQ(w.mounted.nodes[5].subtree_end, 6u);
}

TEST(Memo, ImagesInsideAMemoKeepTheirNaturalSize) {
  auto calls = std::make_shared<int>(0);
  // The inner view has no width or height, only a natural size, so the 30 by 15 below can come
  // only from the memo's own layout honouring it.
  qc::MemoNode<Msg> m { std::make_shared<const std::function<View()>>([] {
                          return View {}.children({ View {}.intrinsic_size(30, 15) });
                        }),
                        3, 0 };
  Window w;
  w.frame(View {}.memo(std::move(m)));
  ASSERT_EQ(w.mounted.nodes.size(), 3u);
  const auto image = *w.layout.get(w.mounted.nodes[2].layout);
  EXPECT_EQ(image.w, 30);
  EXPECT_EQ(image.h, 15);
}

namespace {

// Records the size each builder is called with, in call order. The list is shared, so it outlives
// the views that are moved away.
View builder_view(std::shared_ptr<std::vector<qc::Constraints>> seen) {
  return View {}.layout_builder([seen](qc::Constraints c) {
    seen->push_back(c);
    return View {}.text("built", 12, {});
  });
}

}  // namespace

TEST(LayoutBuilder, ConstraintsInPreOrderAndExpansion) {
  auto seen = std::make_shared<std::vector<qc::Constraints>>();
  const auto make = [&] {
    return View {}.column().children({
      builder_view(seen).width(qc::px(300)).height(qc::px(40)).children({ box(1, 1), box(1, 1) }),
      builder_view(seen).width(qc::px(120)).height(qc::px(30)),
      box(10, 10),
    });
  };
  EXPECT_TRUE(qc::layout_builder::has_layout_builder(make()));
  EXPECT_FALSE(qc::layout_builder::has_layout_builder(box(1, 1)));
  const qc::testing::TestMount<Msg> m(std::function<View()>(make), 400, 300);
  // Exactly two entries also shows that the `has_layout_builder` check above ran no builder,
  // although it was given a view holding both.
  EXPECT_EQ(*seen, (std::vector<qc::Constraints> { { 300, 40 }, { 120, 30 } }));
  // The first builder view's children are replaced by its one built child.
  ASSERT_EQ(m.size(), 6u);
  // Six nodes are the root, two builder views with one text each, and the plain box. The first
  // builder view ends at 3, itself and its text, so the two boxes it was given are gone.
  EXPECT_EQ(m.node(1).subtree_end, 3u);
  EXPECT_EQ(m.node(2).text->text, "built");
}

TEST(LayoutBuilder, CollectingSkipsBuildersInsideBuilders) {
  qc::LayoutTree tree;
  auto seen = std::make_shared<std::vector<qc::Constraints>>();
  View v = View {}.column().children({
    builder_view(seen).width(qc::px(100)).height(qc::px(10)).children({ builder_view(seen).width(qc::px(5)).height(qc::px(5)) }),
    builder_view(seen).width(qc::px(70)).height(qc::px(20)),
    View {}.children({}),
  });
  const auto mounted = montaje::mount(tree, std::move(v));
  auto l = qc::layout_mounted(tree, mounted, qc::testing::shared_typesetter(), 300, 300);
  ASSERT_TRUE(l);
  const auto got = qc::layout_builder::collect_builder_constraints(mounted.list(), *l);
  // The inner 5 by 5 builder is left out because the outer builder's children are replaced on
  // expansion; an entry for it would hand every later builder the wrong size.
  EXPECT_EQ(got, (std::vector<qc::Constraints> { { 100, 10 }, { 70, 20 } }));

  // Past the list's end a builder receives (0, 0).
  std::size_t cursor = 0;
  // Three builders against two collected sizes. The cursor is passed by reference through the
  // recursion and moves on for the third one too, so it ends at 3, past the list's length.
  View second = View {}.children({ builder_view(seen), builder_view(seen), builder_view(seen) });
  seen->clear();
  (void)qc::layout_builder::expand_rec(std::move(second), got, cursor);
  EXPECT_EQ(*seen, (std::vector<qc::Constraints> { { 100, 10 }, { 70, 20 }, { 0, 0 } }));
  EXPECT_EQ(cursor, 3u);
}
