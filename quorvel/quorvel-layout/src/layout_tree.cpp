#include "quorvel_layout/layout_tree.hpp"

#include <fatal/fatal.hpp>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace quorvel_layout {

namespace {

LayoutError engine_error(layout::Error e) { return LayoutError::engine(std::string(layout::message(e))); }

layout::AvailableSize definite(float width, float height) {
  return { AvailableSpace::definite(width), AvailableSpace::definite(height) };
}

// Stamps are unique across trees, so a map is never taken for another tree's.
std::uint64_t next_stamp() {
  static std::atomic<std::uint64_t> counter { 0 };
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

tl::expected<LayoutNodeId, LayoutError> LayoutTree::leaf(LayoutStyle style) {
  auto id = tree_.new_leaf(std::move(style));
  if (!id) return tl::unexpected(engine_error(id.error()));
  return LayoutNodeId::from_engine(*id);
}

tl::expected<LayoutNodeId, LayoutError> LayoutTree::node(LayoutStyle style,
                                                         std::span<const LayoutNodeId> children) {
  std::vector<layout::NodeId> ids;
  ids.reserve(children.size());
  for (const LayoutNodeId c : children) ids.push_back(c.engine());
  auto id = tree_.new_node(std::move(style), ids);
  if (!id) return tl::unexpected(engine_error(id.error()));
  return LayoutNodeId::from_engine(*id);
}

tl::expected<ComputedLayout, LayoutError> LayoutTree::compute(LayoutNodeId root, float width,
                                                              float height) {
  last_ = {};
  if (auto done = tree_.compute_layout(root.engine(), definite(width, height)); !done) {
    return tl::unexpected(engine_error(done.error()));
  }
  ComputedLayout map;
  if (auto flat = flatten(*this, root, 0.0f, 0.0f, map); !flat) return tl::unexpected(flat.error());
  remember_run(map, root, width, height, false);
  return map;
}

bool LayoutTree::still_current(const ComputedLayout& map, LayoutNodeId root, float width,
                               float height, bool measured) const {
  if (map.stamp_ == 0 || map.stamp_ != last_.stamp) return false;
  if (root != last_.root || width != last_.width || height != last_.height) return false;
  if (measured != last_.measured || tree_.rounding() != last_.rounding) return false;
  // `limpiar` would shrink an oversized table; keep that rule by running.
  if (map.capacity() > 4 * std::max<std::size_t>(map.size(), 1)) return false;
  // Every change below the root (a style, a dirty mark, a new child) dirties the root.
  const auto dirty = tree_.dirty(root.engine());
  return dirty && !*dirty;
}

void LayoutTree::remember_run(ComputedLayout& map, LayoutNodeId root, float width, float height,
                              bool measured) {
  last_ = LastRun{ .stamp = next_stamp(),
                   .root = root,
                   .width = width,
                   .height = height,
                   .measured = measured,
                   .rounding = tree_.rounding() };
  map.stamp_ = last_.stamp;
}

tl::expected<ComputedLayout, LayoutError> LayoutTree::run(LayoutNodeId root, float width,
                                                          float height, layout::MeasureRef measure,
                                                          std::optional<ComputedLayout> previous) {
  if (previous && still_current(*previous, root, width, height, true)) return std::move(*previous);
  last_ = {};
  // 1–2. Lay out with the callback; the engine rounds when its flag is on.
  if (auto done = tree_.compute_layout(root.engine(), definite(width, height), measure); !done) {
    return tl::unexpected(engine_error(done.error()));
  }
  // 3. Reuse the previous table.
  ComputedLayout map = previous ? std::move(*previous) : ComputedLayout{};
  map.limpiar();
  // 4. Absolute rectangles.
  if (auto flat = flatten(*this, root, 0.0f, 0.0f, map); !flat) return tl::unexpected(flat.error());
  remember_run(map, root, width, height, true);
  return map;
}

tl::expected<void, LayoutError> flatten(const LayoutTree& tree, LayoutNodeId id, float parent_x,
                                        float parent_y, ComputedLayout& out) {
  const layout::Tree& engine = tree.engine();
  // Walked with a list rather than recursion, as trees may be deeper than the stack; in
  // pre-order, as the rectangles were always written. The list keeps its storage between
  // layouts of the thread's trees.
  struct Visit {
    layout::NodeId id;
    float parent_x;
    float parent_y;
  };
  thread_local std::vector<Visit> pending;
  pending.clear();
  pending.push_back({ id.engine(), parent_x, parent_y });
  while (!pending.empty()) {
    const Visit v = pending.back();
    pending.pop_back();
    // The engine's layout is the rounded one when rounding is on.
    const auto l = engine.layout(v.id);
    if (!l) fatal::fail("layout flatten: stale node id");
    const Rect rect{ v.parent_x + l->location.x, v.parent_y + l->location.y, l->size.width, l->size.height };
    out.insert_or_assign(LayoutNodeId::from_engine(v.id), rect);
    const auto children = engine.children(v.id);
    if (!children) return tl::unexpected(engine_error(children.error()));
    for (auto child = children->rbegin(); child != children->rend(); ++child) {
      pending.push_back({ *child, rect.x, rect.y });
    }
  }
  return {};
}

MeasuredSize measure_intrinsic(KnownSize known, AvailableSize available, float iw, float ih) {
  iw = std::max(iw, 0.0f);
  ih = std::max(ih, 0.0f);
  float width = 0.0f;
  if (known.width) {
    width = *known.width;
  } else {
    switch (available.width.kind) {
      case AvailableSpace::Kind::MaxContent: width = iw; break;
      case AvailableSpace::Kind::MinContent: width = 0.0f; break;
      case AvailableSpace::Kind::Definite: width = std::max(std::min(available.width.value, iw), 0.0f); break;
    }
  }
  float height;
  if (known.height) height = *known.height;
  else if (iw > 0.0f) height = ih / iw * width;
  else height = ih;
  return { width, height };
}

}  // namespace quorvel_layout
