// A tree of layout nodes with per-node styles, laid out by the flexbox, grid and block
// algorithms.
//
// Nodes are addressed by `NodeId` handles carrying a slot and a generation; every access checks
// both, so a handle from before `clear` (or from another tree) is refused, never misread.
// Generation 0xFFFFFFFF is never issued, so callers may use ids there for their own purposes.
//
// Each node caches its computed sizes until it is marked dirty; marking a node dirty (or
// changing its style) also dirties every ancestor up to the root, so a re-layout after one
// change recomputes only that path and measures only leaves whose cache was dropped. The
// measure callback must therefore answer the same for a clean leaf: mark a leaf dirty when
// what it measures changes.
//
// Rounding (on by default) snaps every edge to whole pixels by the node's cumulative position,
// so edges stay whole, and adjacent edges stay touching, once positions are added up from the
// root.
//
// Not thread-safe: one thread owns a tree.
#pragma once

#include "layout/geometry.hpp"
#include "layout/style.hpp"

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace layout {

// Slot index in the low 32 bits, generation in the high 32 bits.
struct NodeId {
  std::uint64_t value { 0 };

  static constexpr NodeId make(std::uint32_t slot, std::uint32_t generation) {
    return { (std::uint64_t{ generation } << 32) | slot };
  }
  [[nodiscard]] constexpr std::uint32_t slot() const { return std::uint32_t(value); }
  [[nodiscard]] constexpr std::uint32_t generation() const { return std::uint32_t(value >> 32); }
  auto operator<=>(const NodeId&) const = default;
};

enum class Error : std::uint8_t { StaleNode, ChildIndexOutOfRange, ChildHasParent };

// The fixed message of each error.
[[nodiscard]] std::string_view message(Error error);

enum class Rounding : std::uint8_t { Off, On };

// What a leaf measure callback is given: the leaf's known content-box width and height (each
// optional) and the available content space per axis; it returns the content size.
using KnownSize = Size<std::optional<float>>;
using AvailableSize = Size<AvailableSpace>;

// A non-owning reference to a measure callable; the callable must outlive the call it is
// passed to.
class MeasureRef {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, MeasureRef> &&
             std::is_invocable_r_v<Size<float>, F&, KnownSize, AvailableSize, NodeId>)
  MeasureRef(F&& f)  // NOLINT: implicit on purpose, a lambda converts at the call
      : object_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* o, KnownSize k, AvailableSize a, NodeId id) -> Size<float> {
          return (*static_cast<std::remove_reference_t<F>*>(o))(k, a, id);
        }) {}

  Size<float> operator()(KnownSize known, AvailableSize available, NodeId id) const {
    return call_(object_, known, available, id);
  }

 private:
  void* object_;
  Size<float> (*call_)(void*, KnownSize, AvailableSize, NodeId);
};

namespace detail {

enum class RunMode : std::uint8_t { ComputeSize, PerformLayout };
// InherentSize: the node applies its own style size; ContentSize: it ignores it, which gives
// its content size (for flex bases and automatic minimum sizes).
enum class SizingMode : std::uint8_t { ContentSize, InherentSize };
// The axis along which the node ignores its own min and max size: a flex base size is the
// item's size before its main-axis min and max clamp it.
enum class Unclamped : std::uint8_t { None, Width, Height };

struct Input {
  RunMode mode { RunMode::ComputeSize };
  SizingMode sizing { SizingMode::InherentSize };
  KnownSize known {};   // border-box sizes the parent has fixed
  KnownSize parent {};  // the containing block's content box, for percentages
  AvailableSize available {};
  Unclamped unclamped { Unclamped::None };
};

struct CacheEntry {
  bool valid { false };
  SizingMode sizing {};
  KnownSize known {};
  KnownSize parent {};
  AvailableSize available {};
  Size<float> size {};
  Unclamped unclamped {};
};

struct Cache {
  static constexpr std::size_t SLOTS = 8;
  CacheEntry final_layout {};
  CacheEntry sizes[SLOTS] {};
  std::uint8_t next { 0 };
};

// What every walk of the tree touches comes first; the style after it. Caches live in a
// separate array so that walks stay within few cache lines per node.
// Generation 0xFFFFFFFF is reserved for callers; a slot's generation skips it when it wraps.
constexpr std::uint32_t next_generation(std::uint32_t g) {
  ++g;
  return g == 0xFFFFFFFFu ? 0u : g;
}

// One node still to round, with its parent's unrounded absolute position.
struct RoundVisit {
  std::uint32_t slot { 0 };
  float parent_x { 0 };
  float parent_y { 0 };
};

struct Node {
  std::vector<NodeId> children {};
  std::uint32_t parent { NO_PARENT };
  std::uint32_t generation { 0 };
  bool live { false };
  bool dirty { true };
  // Whether the style has percentages that resolve against the containing block; only then
  // does a cached answer depend on it.
  bool uses_parent_size { false };
  // Laid out (not served from the cache) since the last rounding: its children moved.
  bool relaid { true };
  Layout unrounded {};
  Layout rounded {};
  // What the last rounding started from: the unrounded layout and absolute position.
  Layout rounded_from {};
  Point<float> rounded_at {};
  Style style {};

  static constexpr std::uint32_t NO_PARENT = 0xFFFFFFFFu;
  // Held by a child only while `Tree::new_node` checks its list; never a slot (a tree that
  // large would not fit in memory).
  static constexpr std::uint32_t CLAIMED = 0xFFFFFFFEu;
};

}  // namespace detail

class Tree {
 public:
  Tree() : Tree(16) {}
  explicit Tree(std::size_t capacity);

  [[nodiscard]] tl::expected<NodeId, Error> new_leaf(Style style);
  // Children must be live and have no parent yet; they keep the given order.
  [[nodiscard]] tl::expected<NodeId, Error> new_node(Style style, std::span<const NodeId> children);
  // Removes every node; handles issued before become stale.
  void clear();

  [[nodiscard]] bool contains(NodeId id) const;
  [[nodiscard]] std::size_t node_count() const { return live_count_; }

  [[nodiscard]] tl::expected<const Style*, Error> style(NodeId id) const;
  // Stores the style and marks the node dirty (callers compare first when that matters).
  [[nodiscard]] tl::expected<void, Error> set_style(NodeId id, Style style);
  [[nodiscard]] tl::expected<void, Error> mark_dirty(NodeId id);
  [[nodiscard]] tl::expected<bool, Error> dirty(NodeId id) const;

  [[nodiscard]] tl::expected<std::span<const NodeId>, Error> children(NodeId id) const;
  [[nodiscard]] tl::expected<NodeId, Error> child_at(NodeId id, std::size_t index) const;

  // Lays out the subtree of `root` in `available` space. Leaves measure as zero content size.
  [[nodiscard]] tl::expected<void, Error> compute_layout(NodeId root, AvailableSize available);
  // The same, measuring leaves (nodes without children) through `measure`.
  [[nodiscard]] tl::expected<void, Error> compute_layout(NodeId root, AvailableSize available,
                                                         MeasureRef measure);

  // The node's last computed layout: rounded when rounding is on.
  [[nodiscard]] tl::expected<Layout, Error> layout(NodeId id) const;
  [[nodiscard]] tl::expected<Layout, Error> unrounded_layout(NodeId id) const;

  void set_rounding(Rounding rounding) {
    rounding_ = rounding;
    rounding_current_ = false;
  }
  [[nodiscard]] Rounding rounding() const { return rounding_; }

 private:
  tl::expected<void, Error> run(NodeId root, AvailableSize available, const MeasureRef* measure);
  detail::Node* live_node(NodeId id);
  const detail::Node* live_node(NodeId id) const;
  std::uint32_t allocate(Style&& style);
  void dirty_to_root(std::uint32_t slot);
  void invalidate_all();

  std::vector<detail::Node> nodes_;
  std::vector<detail::Cache> caches_;  // by slot
  std::vector<std::uint32_t> free_;
  std::size_t live_count_ { 0 };
  Rounding rounding_ { Rounding::On };
  // Whether the cached sizes were computed with a measure callback; switching drops them.
  std::optional<bool> measured_ {};
  // Whether every node's rounded layout matches its `rounded_from` (else round everything).
  bool rounding_current_ { false };
  // The rounding walk's list, kept so that a layout allocates nothing for it.
  std::vector<detail::RoundVisit> round_walk_;
};

}  // namespace layout
