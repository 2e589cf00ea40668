// The click hit: what a press takes from the topmost clickable node under a point, in both
// window kinds.
#pragma once

#include <quorvel_compositor/mounted.hpp>
#include <quorvel_compositor/render/hit.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorvel_ui {

// What a press works with on the topmost clickable node under a point. The click message is a
// copy and the handlers are shared, so the record outlives the node list it came from (a
// delivered message redraws the window, which replaces the list).
template <class Msg>
struct ClickHit {
  std::size_t node { 0 };                       // the node's index in the list it came from
  std::optional<std::uint64_t> drag_key {};     // the dragged item's identity, for drop targets
  std::optional<Msg> click {};
  quorvel_compositor::DragHandler<Msg> draggable {};
  quorvel_compositor::DragAtHandler<Msg> draggable_at {};
  quorvel_compositor::DragAtHandler<Msg> draggable_screen {};
  quorvel_compositor::PointerHandler<Msg> on_click_at {};
  std::optional<quorvel_compositor::Rect> rect {};
};

// The click hit at (x, y), or none when no clickable node is under the point.
template <class Msg>
[[nodiscard]] std::optional<ClickHit<Msg>> lookup_click_hit(const quorvel_compositor::Mounted<Msg>& nodes,
                                                            const quorvel_compositor::ComputedLayout& layout, float x,
                                                            float y) {
  const auto i = quorvel_compositor::render::hit::hit_test_click(nodes.list(), layout, x, y);
  if (!i) return std::nullopt;
  const auto& node = nodes.nodes[*i];
  const auto& rare = node.rare();
  return ClickHit<Msg> { *i, rare.drag_payload, node.on_click, rare.draggable, rare.draggable_at,
                         rare.draggable_screen, rare.on_click_at, layout.get(node.layout) };
}

}  // namespace quorvel_ui
