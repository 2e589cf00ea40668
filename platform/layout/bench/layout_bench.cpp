// A panel of rows of labels, 1,000 nodes: a full layout, and a re-layout after one label
// changes. Then building a tree of n nodes in its two extreme shapes, one parent over n - 1
// leaves and a chain of n nested nodes, which should cost alike.
#include "layout/tree.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace layout;

constexpr int ROWS = 111;
constexpr int LABELS = 8;  // 1 + 111 + 111 × 8 = 1,000 nodes

struct Panel {
  Tree tree;
  NodeId root;
  std::vector<NodeId> labels;
  std::vector<int> lengths;  // characters per label
};

// Builds bottom-up, since `new_node` takes children that already exist and have no parent: eight
// labels, then their row, and the column over all rows last.
void build(Panel& p) {
  Style label;
  label.padding = { Dimension::px(4), Dimension::px(4), Dimension::px(2), Dimension::px(2) };
  Style row;
  row.gap.width = Dimension::px(6);
  row.padding = { Dimension::px(8), Dimension::px(8), Dimension::px(4), Dimension::px(4) };
  row.align_items = Align::Center;
  Style column;
  column.flex_direction = FlexDirection::Column;
  column.size = { Dimension::percent(100), Dimension::percent(100) };
  column.gap.height = Dimension::px(2);
  std::vector<NodeId> rows;
  for (int r = 0; r < ROWS; ++r) {
    std::vector<NodeId> kids;
    for (int l = 0; l < LABELS; ++l) {
      kids.push_back(*p.tree.new_leaf(label));
      p.labels.push_back(kids.back());
      // Fixed arithmetic, so each run gets the same mix of 3 to 13 characters: row 1, label 2
      // gives 3 + 13 % 11 = 5.
      p.lengths.push_back(3 + (r * 7 + l * 3) % 11);
    }
    rows.push_back(*p.tree.new_node(row, kids));
  }
  p.root = *p.tree.new_node(column, rows);
}

// Text-like: 7 px per character on one 16 px line, wrapping when a width is imposed.
long long g_calls = 0;
Size<float> measure(const Panel& p, KnownSize known, AvailableSize avail, NodeId id) {
  ++g_calls;
  const int chars = p.lengths[id.slot()];
  const float natural = 7.0f * static_cast<float>(chars);
  float width = natural;
  if (known.width) width = *known.width;
  else if (avail.width.is_definite()) width = std::min(natural, avail.width.value);
  else if (avail.width.kind == AvailableSpace::Kind::MinContent) width = 7.0f * 4;
  // Ten characters are 70 px wide: a definite 50 px gives two lines (32 px high), and the 28 px
  // min-content width gives three (48 px). A zero width counts as one line, and the floor of 1 px
  // bounds the line count for tiny widths. A known height overrides the result.
  const float lines = width > 0.0f ? std::ceil(natural / std::max(width, 1.0f)) : 1.0f;
  return { width, known.height.value_or(16.0f * lines) };
}

void BM_FullLayout(benchmark::State& state) {
  Panel p;
  build(p);
  auto m = [&p](KnownSize k, AvailableSize a, NodeId id) { return measure(p, k, a, id); };
  const AvailableSize window{ AvailableSpace::definite(1280), AvailableSpace::definite(4000) };
  for (auto _ : state) {
    // Dirtying a label also dirties its ancestors, so marking them all leaves no cached size to
    // reuse in any row or the column. The marking is part of the measured time.
    for (const NodeId id : p.labels) (void)p.tree.mark_dirty(id);
    benchmark::DoNotOptimize(p.tree.compute_layout(p.root, window, m));
  }
  state.counters["nodes"] = static_cast<double>(p.tree.node_count());
  state.counters["measures"] = static_cast<double>(g_calls) / static_cast<double>(state.iterations());
  // The library may call this function several times while settling on an iteration count; without
  // the reset, earlier calls would inflate the next average.
  g_calls = 0;
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMicrosecond);

// The layout before the loop fills the caches, so even the first timed pass recomputes only the
// changed label's path to the root.
void BM_RelayoutAfterOneLeafChanges(benchmark::State& state) {
  Panel p;
  build(p);
  auto m = [&p](KnownSize k, AvailableSize a, NodeId id) { return measure(p, k, a, id); };
  const AvailableSize window{ AvailableSpace::definite(1280), AvailableSpace::definite(4000) };
  (void)p.tree.compute_layout(p.root, window, m);
  std::size_t i = 0;
  for (auto _ : state) {
    // 97 shares no factor with the 888 labels, so every label is picked once before any repeats,
    // and successive picks lie about twelve rows apart.
    const NodeId changed = p.labels[(i * 97) % p.labels.size()];
    p.lengths[changed.slot()] = 3 + static_cast<int>(i % 9);
    ++i;
    (void)p.tree.mark_dirty(changed);
    benchmark::DoNotOptimize(p.tree.compute_layout(p.root, window, m));
  }
}
BENCHMARK(BM_RelayoutAfterOneLeafChanges)->Unit(benchmark::kMicrosecond);

// Argument: the number of nodes. The tree is cleared outside the timing.
void BM_BuildWide(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Tree tree(n);
  std::vector<NodeId> leaves;
  for (auto _ : state) {
    state.PauseTiming();
    tree.clear();
    // These ids went stale with `tree.clear()`, and `new_node` would refuse them.
    leaves.clear();
    state.ResumeTiming();
    // Counting from 1 leaves room for the parent: n - 1 leaves plus one make n nodes.
    for (std::size_t i = 1; i < n; ++i) leaves.push_back(*tree.new_leaf({}));
    benchmark::DoNotOptimize(tree.new_node({}, leaves));
  }
}
BENCHMARK(BM_BuildWide)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_BuildDeep(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Tree tree(n);
  for (auto _ : state) {
    state.PauseTiming();
    tree.clear();
    state.ResumeTiming();
    NodeId below = *tree.new_leaf({});
    // Grows the chain from the innermost node outwards. The one-element span reads the old `below`
    // during the call, before the assignment replaces it with the new parent.
    for (std::size_t i = 1; i < n; ++i) below = *tree.new_node({}, std::span<const NodeId>(&below, 1));
    benchmark::DoNotOptimize(below);
  }
}
BENCHMARK(BM_BuildDeep)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
