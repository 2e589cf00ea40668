// Hit testing, scroll chains and focus order over the last mounted frame's node list and
// rectangles (never the view tree).
//
// One walk serves every question: the topmost node under the point (the last in pre-order)
// that matches wins, and any match inside an over subtree wins over every match outside one.
// A node is hit where it is painted: transforms, sticky offsets, half-open rectangles and the
// painter's clips (its clip shapes and nested-clip limit, and the node rectangle that blend,
// opacity and mask layers clip to) are applied as painting applies them, and over subtrees are
// tested free of their ancestors' clips, layers and transforms, as the over pass paints them.
// A degenerate transform makes its subtree unhittable. UI thread only.
#pragma once

#include "quorvel_compositor/mounted.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quorvel_compositor::render::hit {

using NodeMatch = std::function<bool(const NodeCore&)>;

[[nodiscard]] std::optional<std::size_t> hit_test_pred(NodeList nodes, const ComputedLayout& layout, float x, float y,
                                                       const NodeMatch& matches);

[[nodiscard]] std::optional<std::size_t> hit_test_click(NodeList nodes, const ComputedLayout& layout, float x, float y);
[[nodiscard]] std::optional<std::size_t> hit_test_right_click(NodeList nodes, const ComputedLayout& layout, float x, float y);
[[nodiscard]] std::optional<std::size_t> hit_test_middle_click(NodeList nodes, const ComputedLayout& layout, float x, float y);
[[nodiscard]] std::optional<std::size_t> hit_test_double_tap(NodeList nodes, const ComputedLayout& layout, float x, float y);
[[nodiscard]] std::optional<std::size_t> hit_test_long_press(NodeList nodes, const ComputedLayout& layout, float x, float y);
[[nodiscard]] std::optional<std::size_t> hit_test_drop(NodeList nodes, const ComputedLayout& layout, float x, float y);
[[nodiscard]] std::optional<std::size_t> hit_test_hover(NodeList nodes, const ComputedLayout& layout, float x, float y);
[[nodiscard]] std::optional<std::size_t> hit_test_pointer_move(NodeList nodes, const ComputedLayout& layout, float x, float y);
[[nodiscard]] std::optional<std::size_t> hit_test_selectable(NodeList nodes, const ComputedLayout& layout, float x, float y);
[[nodiscard]] std::optional<std::size_t> hit_test_ripple(NodeList nodes, const ComputedLayout& layout, float x, float y);
[[nodiscard]] std::optional<std::size_t> hit_test_scale(NodeList nodes, const ComputedLayout& layout, float x, float y);
[[nodiscard]] std::optional<std::size_t> hit_test_rotate(NodeList nodes, const ComputedLayout& layout, float x, float y);

// The cursor of the topmost node under the point that sets one.
[[nodiscard]] std::optional<CursorKind> hit_test_cursor(NodeList nodes, const ComputedLayout& layout, float x, float y);
// The focus key of the topmost node under the point that has one.
[[nodiscard]] std::optional<std::uint64_t> hit_test_focusable(NodeList nodes, const ComputedLayout& layout, float x, float y);
// Every node under the point with a scroll handler, innermost first.
[[nodiscard]] std::vector<std::size_t> hit_test_scroll_chain(NodeList nodes, const ComputedLayout& layout, float x, float y);

// `rest` clamped between 0 and `limit` (on the side of `limit`'s sign); NaN stays NaN.
[[nodiscard]] float clamp_rest(float rest, float limit);

// Offers a wheel delta along the chain: a scroll-with-rest handler passes its clamped rest on
// (a NaN rest counts as 0 and so ends the chain), a plain handler that answers takes the rest
// of the delta. Stops once what is left is at most 1e-4 on both axes.
template <Message Msg>
[[nodiscard]] std::vector<Msg> consume_scroll_chain(const Mounted<Msg>& mounted, std::span<const std::size_t> chain,
                                                    float dx, float dy) {
  std::vector<Msg> out;
  float rx = dx, ry = dy;
  for (const std::size_t i : chain) {
    if (std::abs(rx) <= 1e-4f && std::abs(ry) <= 1e-4f) break;
    if (i >= mounted.nodes.size()) continue;
    const ViewRare<Msg>& rare = mounted.nodes[i].rare();
    if (rare.on_scroll_with_rest) {
      ScrollRest<Msg> r = (*rare.on_scroll_with_rest)(rx, ry);
      if (r.message) out.push_back(std::move(*r.message));
      const float nx = clamp_rest(r.rest_dx, rx), ny = clamp_rest(r.rest_dy, ry);
      rx = std::isnan(nx) ? 0.0f : nx;
      ry = std::isnan(ny) ? 0.0f : ny;
    } else if (rare.on_scroll) {
      if (std::optional<Msg> m = (*rare.on_scroll)(rx, ry)) {
        out.push_back(std::move(*m));
        break;
      }
    }
  }
  return out;
}

// The focus keys of the nodes that have one and a rectangle, in pre-order.
[[nodiscard]] std::vector<std::uint64_t> focus_order(NodeList nodes, const ComputedLayout& layout);
// The key after `current` (before it with `backwards`), wrapping; the first (last) key when
// `current` is unset or not in the order; none for an empty order.
[[nodiscard]] std::optional<std::uint64_t> next_focus(std::span<const std::uint64_t> order,
                                                      std::optional<std::uint64_t> current, bool backwards);

}  // namespace quorvel_compositor::render::hit
