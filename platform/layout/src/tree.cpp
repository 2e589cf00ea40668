/*
 * Keeps a layout tree in two arrays indexed by the same slot, one of nodes and one of cached
 * results, and lays it out from a chosen root. A handle pairs a slot with a generation, and
 * live_node turns it into a node only while both still match. Changing a style empties the caches
 * from that node up through its ancestors, so the next run computes them again. A run first works
 * out unrounded layouts, then derives the rounded ones from them in a second walk.
 */
#include "layout/tree.hpp"

#include "algorithm.hpp"

#include <cmath>
#include <cstdint>

namespace layout {

std::string_view message(Error error) {
  switch (error) {
    case Error::StaleNode: return "stale or foreign node handle";
    case Error::ChildIndexOutOfRange: return "child index out of range";
    case Error::ChildHasParent: return "child already has a parent";
  }
  return "unknown layout error";
}

namespace {

// Rounds half away from zero without a library call (this runs for every node of every
// layout).
float round_px(float v) {
  // From 2^23 upwards a float has no fraction bits left. The negated test also catches NaN, and it
  // keeps the cast below within the range of int32.
  if (!(std::fabs(v) < 8388608.0f)) return v;  // already whole (or not a number)
  float t = static_cast<float>(static_cast<std::int32_t>(v));
  const float d = v - t;
  // The cast cuts towards zero, so -2.5 gives t = -2 and d = -0.5, which ends at -3.
  if (d >= 0.5f) t += 1.0f;
  else if (d <= -0.5f) t -= 1.0f;
  return t;
}

// Rounds by cumulative position. A subtree whose root starts from the same unrounded layout
// and absolute position as last time, and was not laid out again, is already rounded: only
// relaying a node moves its children. Walked with a list of its own rather than recursion, as
// trees may be deeper than the stack.
void round_layout(std::vector<detail::Node>& nodes, std::uint32_t root, bool everything,
                  std::vector<detail::RoundVisit>& pending) {
  pending.clear();
  pending.push_back({ root, 0.0f, 0.0f });
  while (!pending.empty()) {
    // Taken as a copy, because the pushes at the end of the loop reuse or move the list's storage.
    const detail::RoundVisit v = pending.back();
    pending.pop_back();
    detail::Node& n = nodes[v.slot];
    const Layout& u = n.unrounded;
    const float x = v.parent_x + u.location.x;
    const float y = v.parent_y + u.location.y;
    // Skipping a node skips its descendants too, since children are pushed only at the end of the
    // loop. The position has to match as well as the layout: an ancestor that moved by a fraction
    // can change how an unchanged child rounds.
    if (!everything && !n.relaid && n.rounded_from == u && n.rounded_at == Point<float>{ x, y }) continue;
    n.rounded_from = u;
    n.rounded_at = { x, y };
    n.relaid = false;
    const float rx = round_px(x);
    const float ry = round_px(y);
    // Both positions are rounded before subtracting, so rounded offsets add up to the rounded
    // absolute position. With the parent at 10.4 and the child 10.4 further on, 20.8 rounds to 21
    // and the offset is 21 - 10 = 11.
    n.rounded.location = { rx - round_px(v.parent_x), ry - round_px(v.parent_y) };
    // Rounds the far edge, not the size, so touching siblings still touch. Three widths of 33.3
    // from 0 have edges at 0, 33, 67 and 100, which gives 33, 34 and 33.
    n.rounded.size = { round_px(x + u.size.width) - rx, round_px(y + u.size.height) - ry };
    for (const NodeId child : n.children) pending.push_back({ child.slot(), x, y });
  }
}

// Used when rounding is off: gives the whole subtree rounded values equal to the unrounded ones,
// again with a list in place of recursion.
void copy_unrounded(std::vector<detail::Node>& nodes, std::uint32_t root) {
  std::vector<std::uint32_t> pending{ root };
  while (!pending.empty()) {
    detail::Node& n = nodes[pending.back()];
    pending.pop_back();
    n.rounded = n.unrounded;
    for (const NodeId child : n.children) pending.push_back(child.slot());
  }
}

bool percent(const Dimension& d) { return d.unit == Dimension::Unit::Percent; }
bool percent(const Size<Dimension>& s) { return percent(s.width) || percent(s.height); }
bool percent(const Edges<Dimension>& e) {
  return percent(e.left) || percent(e.right) || percent(e.top) || percent(e.bottom);
}

// The answer is stored on the node, so whatever replaces a style must ask again, as allocate and
// set_style do.
bool uses_parent_size(const Style& s) {
  return percent(s.size) || percent(s.min_size) || percent(s.max_size) || percent(s.margin) ||
         percent(s.padding) || percent(s.border);
}

}  // namespace

Tree::Tree(std::size_t capacity) {
  nodes_.reserve(capacity);
  caches_.reserve(capacity);
}

// The bounds check comes first because a foreign handle may name a slot this tree does not have.
// The pointer goes into nodes_, so it must not be kept across allocate, which can move the array.
detail::Node* Tree::live_node(NodeId id) {
  if (id.slot() >= nodes_.size()) return nullptr;
  detail::Node& n = nodes_[id.slot()];
  return n.live && n.generation == id.generation() ? &n : nullptr;
}

const detail::Node* Tree::live_node(NodeId id) const {
  return const_cast<Tree*>(this)->live_node(id);
}

bool Tree::contains(NodeId id) const { return live_node(id) != nullptr; }

// Takes the most recently freed slot, or else grows both arrays together so that one index keeps
// serving both. Growth can move the nodes, so callers look them up again afterwards.
std::uint32_t Tree::allocate(Style&& style) {
  std::uint32_t slot;
  if (!free_.empty()) {
    slot = free_.back();
    free_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(nodes_.size());
    nodes_.emplace_back();
    caches_.emplace_back();
  }
  detail::Node& n = nodes_[slot];
  // The generation has to survive the reset below; falling back to the default could make an old
  // handle to this slot match again.
  const std::uint32_t generation = n.generation;
  std::vector<NodeId> children = std::move(n.children);
  children.clear();
  n = detail::Node{};
  n.children = std::move(children);  // keeps the allocation of a recycled slot
  n.generation = generation;
  caches_[slot] = detail::Cache{};
  n.style = std::move(style);
  n.uses_parent_size = uses_parent_size(n.style);
  n.live = true;
  ++live_count_;
  return slot;
}

tl::expected<NodeId, Error> Tree::new_leaf(Style style) {
  const std::uint32_t slot = allocate(std::move(style));
  return NodeId::make(slot, nodes_[slot].generation);
}

tl::expected<NodeId, Error> Tree::new_node(Style style, std::span<const NodeId> children) {
  // Every child is validated before anything changes. Each one is claimed as it passes, so a
  // repeated child (which would gain the parent twice) is found as already having a parent,
  // in one pass over the list however long; on a refusal the claims are undone.
  const auto refuse = [&](std::size_t claimed, Error error) {
    for (std::size_t j = 0; j < claimed; ++j) nodes_[children[j].slot()].parent = detail::Node::NO_PARENT;
    return tl::unexpected(error);
  };
  for (std::size_t i = 0; i < children.size(); ++i) {
    detail::Node* c = live_node(children[i]);
    if (!c) return refuse(i, Error::StaleNode);
    if (c->parent != detail::Node::NO_PARENT) return refuse(i, Error::ChildHasParent);
    // Given the list { a, a }, the second a is found claimed, and refuse(1) frees the first,
    // leaving a as it was.
    c->parent = detail::Node::CLAIMED;
  }
  const std::uint32_t slot = allocate(std::move(style));
  // Looked up only after allocate, which may have moved the array; the pointers from the loop
  // above are no longer used for the same reason.
  detail::Node& n = nodes_[slot];
  n.children.assign(children.begin(), children.end());
  for (const NodeId child : children) nodes_[child.slot()].parent = slot;
  return NodeId::make(slot, n.generation);
}

void Tree::clear() {
  free_.clear();
  // Runs backwards so that slot 0 ends up last in free_ and is the first to be handed out again.
  for (std::size_t i = nodes_.size(); i-- > 0;) {
    detail::Node& n = nodes_[i];
    // Only live slots move on a generation, so clearing twice in a row advances it once.
    if (n.live) n.generation = detail::next_generation(n.generation);
    n.live = false;
    n.parent = detail::Node::NO_PARENT;
    n.children.clear();
    n.style = Style{};
    free_.push_back(static_cast<std::uint32_t>(i));
  }
  live_count_ = 0;
}

// The pointer leads into the node itself, so it lasts only until the tree grows or the style is
// replaced.
tl::expected<const Style*, Error> Tree::style(NodeId id) const {
  const detail::Node* n = live_node(id);
  if (!n) return tl::unexpected(Error::StaleNode);
  return &n->style;
}

void Tree::dirty_to_root(std::uint32_t slot) {
  // Walk all the way: a hidden subtree may be dirty under a clean parent.
  // A dirty node's cache is already empty (computing a node is what cleans it).
  while (slot != detail::Node::NO_PARENT) {
    detail::Node& n = nodes_[slot];
    if (!n.dirty) {
      n.dirty = true;
      caches_[slot] = detail::Cache{};
    }
    slot = n.parent;
  }
}

// Also drops rounding_current_, which makes the next rounding walk visit the whole subtree instead
// of stopping at nodes that look unchanged.
void Tree::invalidate_all() {
  for (detail::Node& n : nodes_) n.dirty = true;
  rounding_current_ = false;
  for (detail::Cache& c : caches_) c = detail::Cache{};
}

tl::expected<void, Error> Tree::set_style(NodeId id, Style style) {
  detail::Node* n = live_node(id);
  if (!n) return tl::unexpected(Error::StaleNode);
  n->style = std::move(style);
  n->uses_parent_size = uses_parent_size(n->style);
  dirty_to_root(id.slot());
  return {};
}

tl::expected<void, Error> Tree::mark_dirty(NodeId id) {
  if (!live_node(id)) return tl::unexpected(Error::StaleNode);
  dirty_to_root(id.slot());
  return {};
}

tl::expected<bool, Error> Tree::dirty(NodeId id) const {
  const detail::Node* n = live_node(id);
  if (!n) return tl::unexpected(Error::StaleNode);
  return n->dirty;
}

// The span views the node's own list and does not copy it, so it must not outlive a change to the
// tree.
tl::expected<std::span<const NodeId>, Error> Tree::children(NodeId id) const {
  const detail::Node* n = live_node(id);
  if (!n) return tl::unexpected(Error::StaleNode);
  return std::span<const NodeId>(n->children);
}

tl::expected<NodeId, Error> Tree::child_at(NodeId id, std::size_t index) const {
  const detail::Node* n = live_node(id);
  if (!n) return tl::unexpected(Error::StaleNode);
  if (index >= n->children.size()) return tl::unexpected(Error::ChildIndexOutOfRange);
  return n->children[index];
}

tl::expected<Layout, Error> Tree::layout(NodeId id) const {
  const detail::Node* n = live_node(id);
  if (!n) return tl::unexpected(Error::StaleNode);
  return rounding_ == Rounding::On ? n->rounded : n->unrounded;
}

tl::expected<Layout, Error> Tree::unrounded_layout(NodeId id) const {
  const detail::Node* n = live_node(id);
  if (!n) return tl::unexpected(Error::StaleNode);
  return n->unrounded;
}

tl::expected<void, Error> Tree::compute_layout(NodeId root, AvailableSize available) {
  return run(root, available, nullptr);
}

// Passing the address of the parameter works because run uses it only before this call returns.
tl::expected<void, Error> Tree::compute_layout(NodeId root, AvailableSize available,
                                               MeasureRef measure) {
  return run(root, available, &measure);
}

tl::expected<void, Error> Tree::run(NodeId root, AvailableSize available,
                                    const MeasureRef* measure) {
  if (!live_node(root)) return tl::unexpected(Error::StaleNode);
  // Results cached with a measure function do not fit a run without one, or the reverse, so a
  // switch discards them all. The first run has nothing to compare with and skips this.
  if (measured_ && *measured_ != (measure != nullptr)) invalidate_all();
  measured_ = measure != nullptr;

  detail::Context ctx{ nodes_, caches_, measure };
  const detail::Input in{
    .mode = detail::RunMode::PerformLayout,
    .sizing = detail::SizingMode::InherentSize,
    .known = {},
    .parent = { available.width.as_definite(), available.height.as_definite() },
    .available = available,
  };
  const Size<float> size = detail::compute(ctx, root.slot(), in);
  // compute returns only a size, so the root's own layout is stored here, at the origin. This must
  // come before rounding, which reads it.
  nodes_[root.slot()].unrounded = Layout{ .location = { 0.0f, 0.0f }, .size = size };
  if (rounding_ == Rounding::On) {
    round_layout(nodes_, root.slot(), !rounding_current_, round_walk_);
    rounding_current_ = true;
  } else {
    copy_unrounded(nodes_, root.slot());
  }
  return {};
}

}  // namespace layout
