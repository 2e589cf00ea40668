// The repaint cache: subtrees marked `repaint_boundary` are recorded once into scenes of their
// own and appended on later frames while a content hash of the subtree is unchanged (also when
// the boundary moved). A boundary under an effect ancestor (layer, transform, clip, sticky,
// over) or holding an uncacheable node (painters, masks, animations) is painted directly, as
// is one holding the hovered or drop-target node.
//
// The hash covers every property the range painter reads, so a cached boundary never shows
// stale pixels; it covers the boundary's place as well when the drawing depends on it
// (gradients in surface coordinates, sticky nodes held by a container outside the boundary,
// transforms other than translations). UI thread only.
#pragma once

#include "quorvel_compositor/mounted.hpp"

#include "quorvel_text/typesetter.hpp"
#include "vector/brush.hpp"
#include "vector/scene.hpp"

#include <flat_map/flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel_compositor::render::cache {

struct CachedBoundary {
  vector::Scene scene {};  // drawn where the boundary was when it was recorded
  std::uint64_t hash { 0 };
  float origin_x { 0 };  // the boundary's top-left corner then
  float origin_y { 0 };
};

class RepaintCache {
 public:
  void begin_frame() { used_.clear(); }
  // Drops every entry no boundary used this frame.
  void gc();
  // Drops every entry; the counters stay.
  void clear();

  [[nodiscard]] std::uint64_t hits() const { return hits_; }
  [[nodiscard]] std::uint64_t misses() const { return misses_; }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool contains(std::uint64_t key) const { return entries_.contains(key); }

 private:
  friend void paint_cached(vector::Scene&, NodeList, const ComputedLayout&, quorvel_text::Typesetter&,
                           std::optional<std::size_t>, std::optional<std::size_t>, RepaintCache&);
  flat_map::FlatMap<std::uint64_t, CachedBoundary> entries_ {};
  flat_map::FlatMap<std::uint64_t, bool> used_ {};
  std::vector<std::uint64_t> scratch_ {};
  std::uint64_t hits_ { 0 };
  std::uint64_t misses_ { 0 };
};

// Whether a node changes how its descendants are painted (so no boundary below it is cached).
[[nodiscard]] bool is_effect_node(const NodeCore& node);
// Whether a node must be painted afresh every frame.
[[nodiscard]] bool is_uncacheable(const NodeCore& node);

// Paints the whole list, replaying unchanged boundaries from the cache.
void paint_cached(vector::Scene& scene, NodeList nodes, const ComputedLayout& layout, quorvel_text::Typesetter& typesetter,
                  std::optional<std::size_t> hovered, std::optional<std::size_t> drop_target, RepaintCache& cache);

template <Message Msg>
void paint_cached(vector::Scene& scene, const Mounted<Msg>& mounted, const ComputedLayout& layout,
                  quorvel_text::Typesetter& typesetter, std::optional<std::size_t> hovered,
                  std::optional<std::size_t> drop_target, RepaintCache& cache) {
  paint_cached(scene, mounted.list(), layout, typesetter, hovered, drop_target, cache);
}

// The content hash of nodes [start, end), rectangles relative to (origin x, origin y).
[[nodiscard]] std::uint64_t boundary_hash(NodeList nodes, std::size_t start, std::size_t end, const ComputedLayout& layout,
                                          float origin_x, float origin_y);

}  // namespace quorvel_compositor::render::cache
