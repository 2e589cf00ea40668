#include "quorvel_compositor/render/hit.hpp"

#include "quorvel_compositor/render/geometria.hpp"

#include <algorithm>

namespace quorvel_compositor::render::hit {

namespace {

using geometria::ClipContainer;
using vector::Affine;

enum class Overs : bool { Tracked, Ignored };

// The shared walk: `visit(i)` is called for every node whose rectangle holds the point, in
// pre-order, with whether it lies in an over subtree.
template <class Visit>
void walk(NodeList nodes, const ComputedLayout& layout, float x, float y, Overs overs, Visit&& visit) {
  struct Saved {
    std::size_t end;
    Affine transform;
  };
  struct Container {
    std::size_t end;
    ClipContainer box;
  };
  std::vector<Saved> transforms;
  std::vector<Container> containers;
  Affine acc = Affine::identity();
  std::size_t over_end = 0;
  std::size_t i = 0;
  while (i < nodes.size()) {
    // 1. Leave what ended.
    while (!transforms.empty() && transforms.back().end <= i) {
      acc = transforms.back().transform;
      transforms.pop_back();
    }
    while (!containers.empty() && containers.back().end <= i) containers.pop_back();
    const NodeCore& node = nodes[i];
    // 2. Over subtrees (nested ones do not move the end).
    if (overs == Overs::Tracked && node.over && i >= over_end) over_end = node.subtree_end;
    // 3.
    const std::optional<Rect> rect = layout.get(node.layout);
    if (!rect) {
      ++i;
      continue;
    }
    // 4. Sticky offset (as painted), the clip container, then the node's own transform.
    const RareProps& rare = node.rare_props();
    if (rare.sticky) {
      const ClipContainer c = containers.empty() ? geometria::unbounded_container() : containers.back().box;
      const vector::Vec2 d = geometria::sticky_offset(*rare.sticky, *rect, c);
      if (d.x != 0 || d.y != 0) {
        transforms.push_back({ node.subtree_end, acc });
        acc = acc * Affine::translate(d);
      }
    }
    if (node.clip) containers.push_back({ node.subtree_end, ClipContainer { rect->x, rect->y, rect->w, rect->h } });
    if (auto own = geometria::resolve_node_transform(rare.transform, rare.translate_fraction, rare.transform_origin, *rect)) {
      transforms.push_back({ node.subtree_end, acc });
      acc = acc * *own;
    }
    // 5. The point in the node's space.
    double px = x, py = y;
    if (!transforms.empty()) {
      if (std::abs(acc.determinant()) < 1e-9) {
        i = std::max(node.subtree_end, i + 1);
        continue;
      }
      const vector::Point p = acc.inverse().apply(vector::Point { x, y });
      px = p.x;
      py = p.y;
    }
    // 6. Half-open inside test; a NaN is outside.
    const float right = rect->x + rect->w;
    const float bottom = rect->y + rect->h;
    const bool inside = px >= rect->x && px < right && py >= rect->y && py < bottom;
    // 7.
    if (!inside) {
      i = node.clip ? std::max(node.subtree_end, i + 1) : i + 1;
      continue;
    }
    // 8.
    visit(i, i < over_end);
    ++i;
  }
}

std::optional<std::size_t> topmost(NodeList nodes, const ComputedLayout& layout, float x, float y,
                                   const auto& matches) {
  std::optional<std::size_t> normal, over;
  walk(nodes, layout, x, y, Overs::Tracked, [&](std::size_t i, bool in_over) {
    if (!matches(nodes[i])) return;
    (in_over ? over : normal) = i;
  });
  return over ? over : normal;
}

std::optional<std::size_t> with_handler(NodeList nodes, const ComputedLayout& layout, float x, float y, Handlers bit) {
  return topmost(nodes, layout, x, y, [bit](const NodeCore& n) { return n.has(bit); });
}

}  // namespace

std::optional<std::size_t> hit_test_pred(NodeList nodes, const ComputedLayout& layout, float x, float y,
                                         const NodeMatch& matches) {
  return topmost(nodes, layout, x, y, matches);
}

std::optional<std::size_t> hit_test_click(NodeList n, const ComputedLayout& l, float x, float y) {
  return with_handler(n, l, x, y, Handlers::Click);
}
std::optional<std::size_t> hit_test_right_click(NodeList n, const ComputedLayout& l, float x, float y) {
  return with_handler(n, l, x, y, Handlers::RightClick);
}
std::optional<std::size_t> hit_test_middle_click(NodeList n, const ComputedLayout& l, float x, float y) {
  return with_handler(n, l, x, y, Handlers::MiddleClick);
}
std::optional<std::size_t> hit_test_double_tap(NodeList n, const ComputedLayout& l, float x, float y) {
  return with_handler(n, l, x, y, Handlers::DoubleTap);
}
std::optional<std::size_t> hit_test_long_press(NodeList n, const ComputedLayout& l, float x, float y) {
  return with_handler(n, l, x, y, Handlers::LongPress);
}
std::optional<std::size_t> hit_test_drop(NodeList n, const ComputedLayout& l, float x, float y) {
  return with_handler(n, l, x, y, Handlers::Drop);
}
std::optional<std::size_t> hit_test_pointer_move(NodeList n, const ComputedLayout& l, float x, float y) {
  return with_handler(n, l, x, y, Handlers::PointerMove);
}
std::optional<std::size_t> hit_test_scale(NodeList n, const ComputedLayout& l, float x, float y) {
  return with_handler(n, l, x, y, Handlers::Scale);
}
std::optional<std::size_t> hit_test_rotate(NodeList n, const ComputedLayout& l, float x, float y) {
  return with_handler(n, l, x, y, Handlers::Rotate);
}
std::optional<std::size_t> hit_test_hover(NodeList n, const ComputedLayout& l, float x, float y) {
  return topmost(n, l, x, y, [](const NodeCore& c) { return c.hover_background.has_value(); });
}
std::optional<std::size_t> hit_test_selectable(NodeList n, const ComputedLayout& l, float x, float y) {
  return topmost(n, l, x, y, [](const NodeCore& c) { return c.rare_props().selectable.has_value(); });
}
std::optional<std::size_t> hit_test_ripple(NodeList n, const ComputedLayout& l, float x, float y) {
  return topmost(n, l, x, y, [](const NodeCore& c) { return c.rare_props().ripple.has_value(); });
}

std::optional<CursorKind> hit_test_cursor(NodeList n, const ComputedLayout& l, float x, float y) {
  const auto i = topmost(n, l, x, y, [](const NodeCore& c) { return c.rare_props().cursor.has_value(); });
  return i ? n[*i].rare_props().cursor : std::nullopt;
}

std::optional<std::uint64_t> hit_test_focusable(NodeList n, const ComputedLayout& l, float x, float y) {
  const auto i = topmost(n, l, x, y, [](const NodeCore& c) { return c.rare_props().focus.has_value(); });
  return i ? n[*i].rare_props().focus : std::nullopt;
}

std::vector<std::size_t> hit_test_scroll_chain(NodeList nodes, const ComputedLayout& layout, float x, float y) {
  std::vector<std::size_t> chain;
  walk(nodes, layout, x, y, Overs::Ignored, [&](std::size_t i, bool) {
    if (nodes[i].has(Handlers::Scroll)) chain.push_back(i);
  });
  std::reverse(chain.begin(), chain.end());
  return chain;
}

float clamp_rest(float rest, float limit) {
  if (std::isnan(rest)) return rest;
  return limit >= 0 ? std::clamp(rest, 0.0f, limit) : std::clamp(rest, limit, 0.0f);
}

std::vector<std::uint64_t> focus_order(NodeList nodes, const ComputedLayout& layout) {
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const auto& focus = nodes[i].rare_props().focus;
    if (focus && layout.get(nodes[i].layout)) out.push_back(*focus);
  }
  return out;
}

std::optional<std::uint64_t> next_focus(std::span<const std::uint64_t> order, std::optional<std::uint64_t> current,
                                        bool backwards) {
  if (order.empty()) return std::nullopt;
  if (current) {
    const auto it = std::find(order.begin(), order.end(), *current);
    if (it != order.end()) {
      const std::size_t p = static_cast<std::size_t>(it - order.begin());
      if (backwards) return order[p == 0 ? order.size() - 1 : p - 1];
      return order[p + 1 == order.size() ? 0 : p + 1];
    }
  }
  return backwards ? order.back() : order.front();
}

}  // namespace quorvel_compositor::render::hit
