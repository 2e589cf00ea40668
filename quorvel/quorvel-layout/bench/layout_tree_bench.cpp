// The per-frame path on a 1,000-node panel of rows of labels: layout, rounding and the
// absolute-rectangle map reused from the previous frame.
#include "quorvel_layout/quorvel_layout.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace quorvel_layout;
using layout::Dimension;

struct Frame {
  LayoutTree tree;
  LayoutNodeId root;
  std::vector<LayoutNodeId> labels;
  // Length of each label's text, looked up by the slot of its node's handle, so it needs an entry
  // for every slot in use.
  std::vector<int> chars;  // by engine slot
};

// Creates children before parents, as node() takes the finished child list: 111 rows of 8 labels
// are 888 leaves, and with the rows and the panel that makes 1,000 nodes.
void build(Frame& f) {
  LayoutStyle label;
  label.padding = { Dimension::px(4), Dimension::px(4), Dimension::px(2), Dimension::px(2) };
  LayoutStyle row;
  row.gap.width = Dimension::px(6);
  row.align_items = layout::Align::Center;
  LayoutStyle panel;
  panel.flex_direction = layout::FlexDirection::Column;
  panel.size = { Dimension::percent(100), Dimension::percent(100) };
  std::vector<LayoutNodeId> rows;
  for (int r = 0; r < 111; ++r) {
    std::vector<LayoutNodeId> kids;
    for (int l = 0; l < 8; ++l) {
      kids.push_back(*f.tree.leaf(label));
      f.labels.push_back(kids.back());
    }
    rows.push_back(*f.tree.node(row, kids));
  }
  f.root = *f.tree.node(panel, rows);
  // Has to follow the creation of all nodes, because the engine's node count sets the table's
  // length.
  f.chars.assign(f.tree.engine().node_count(), 0);
  for (std::size_t i = 0; i < f.labels.size(); ++i) f.chars[f.labels[i].engine().slot()] = 3 + int(i % 11);
}

// Stands in for text shaping with 7 px per character and 16 px per line. Ten characters want 70
// px; with 40 px available the width is 40 and ceil(70 / 40) = 2 lines give a height of 32. A
// known width or height takes precedence, and the lower limit of 1 prevents division by zero.
MeasuredSize measure(const Frame& f, KnownSize known, AvailableSize avail, LayoutNodeId id) {
  const float natural = 7.0f * static_cast<float>(f.chars[id.engine().slot()]);
  float width = known.width.value_or(natural);
  if (!known.width && avail.width.is_definite()) width = std::min(natural, avail.width.value);
  return { width, known.height.value_or(16.0f * std::ceil(natural / std::max(width, 1.0f))) };
}

void BM_FrameFullLayout(benchmark::State& state) {
  Frame f;
  build(f);
  auto m = [&f](KnownSize k, AvailableSize a, LayoutNodeId id) { return measure(f, k, a, id); };
  std::optional<ComputedLayout> previous;
  for (auto _ : state) {
    // Marks all labels dirty in each pass so that none can be answered from earlier results. This
    // sits inside the timed loop and counts towards the figure.
    for (const LayoutNodeId id : f.labels) (void)f.tree.engine().mark_dirty(id.engine());
    auto map = f.tree.compute_with_measure_reciclando(f.root, 1280, 4000, m, std::move(previous));
    previous = std::move(*map);
  }
}
BENCHMARK(BM_FrameFullLayout)->Unit(benchmark::kMicrosecond);

void BM_FrameRelayoutAfterOneLeafChanges(benchmark::State& state) {
  Frame f;
  build(f);
  auto m = [&f](KnownSize k, AvailableSize a, LayoutNodeId id) { return measure(f, k, a, id); };
  // The first full layout happens before timing starts, so the loop begins with a laid-out tree
  // and a map to reuse.
  std::optional<ComputedLayout> previous = *f.tree.compute_with_measure_reciclando(f.root, 1280, 4000, m);
  std::size_t i = 0;
  for (auto _ : state) {
    // 97 and 888 share no factor, so the steps reach all labels before repeating one, and
    // successive changes fall in different rows.
    const LayoutNodeId changed = f.labels[(i * 97) % f.labels.size()];
    f.chars[changed.engine().slot()] = 3 + int(i % 9);
    // Only this label is marked dirty, after its length has changed, so the next layout has a
    // single altered leaf to deal with.
    ++i;
    (void)f.tree.engine().mark_dirty(changed.engine());
    auto map = f.tree.compute_with_measure_reciclando(f.root, 1280, 4000, m, std::move(previous));
    previous = std::move(*map);
  }
}
BENCHMARK(BM_FrameRelayoutAfterOneLeafChanges)->Unit(benchmark::kMicrosecond);

}  // namespace
