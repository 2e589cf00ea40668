// Absolute rectangles of one layout computation, keyed by layout node.
//
// A `ComputedLayout` is rebuilt every frame and handed back as the previous one on the next,
// so it keeps its table between frames; `limpiar` gives room back only when the table is more
// than four times what the last frame used.
#pragma once

#include "layout/tree.hpp"

#include <flat_map/flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace quorvel_layout {

// The engine's handle of one layout node: slot in the low 32 bits, generation in the high 32
// bits; hashed and compared as a plain 64-bit value.
struct LayoutNodeId {
  std::uint64_t value { 0 };

  static constexpr LayoutNodeId from_engine(layout::NodeId id) { return { id.value }; }
  [[nodiscard]] constexpr layout::NodeId engine() const { return { value }; }
  auto operator<=>(const LayoutNodeId&) const = default;
};

// x, y absolute (the root's origin at (0, 0)), in window pixels.
struct Rect {
  float x { 0 };
  float y { 0 };
  float w { 0 };
  float h { 0 };
  bool operator==(const Rect&) const = default;
};

class ComputedLayout {
 public:
  // An empty map with a fresh hash seed.
  ComputedLayout() = default;

  // The node's rectangle, or nothing when it was not laid out in this computation.
  [[nodiscard]] std::optional<Rect> get(LayoutNodeId id) const {
    const Rect* r = map_.find(id);
    return r ? std::optional<Rect>(*r) : std::nullopt;
  }
  void insert_or_assign(LayoutNodeId id, Rect rect) {
    stamp_ = 0;
    map_.insert_or_assign(id, rect);
  }

  // Empties the map: first shrinks the table to twice the entries when it holds more than
  // four times as many (an empty map counting as one), then removes every entry.
  void limpiar() {
    stamp_ = 0;
    map_.clear_for_reuse();
  }

  [[nodiscard]] std::size_t size() const { return map_.size(); }
  [[nodiscard]] std::size_t capacity() const { return map_.capacity(); }

 private:
  friend class LayoutTree;

  flat_map::FlatMap<LayoutNodeId, Rect> map_;
  // Which layout run wrote the map, as its tree numbered it; 0 once anything else changed it.
  std::uint64_t stamp_ { 0 };
};

}  // namespace quorvel_layout

template <>
struct std::hash<quorvel_layout::LayoutNodeId> {
  std::size_t operator()(quorvel_layout::LayoutNodeId id) const noexcept {
    return std::hash<std::uint64_t>{}(id.value);
  }
};
