#include "quorvel_compositor/render/hit.hpp"

#include "quorvel_compositor/render/geometria.hpp"
#include "quorvel_compositor/render/medicion.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel_compositor::render::hit {

namespace {

using geometria::ClipContainer;
using vector::Affine;

constexpr std::size_t MAX_OPEN_CLIPS = 3;  // as the range painter

// One stretch of the list walked as the range painter paints it, from fresh state: the base
// pass over the whole list, which leaves over subtrees out, or one over subtree, which the over
// pass paints free of its ancestors' clips, layers and transforms. `visit(i)` is called, in
// pre-order, for every node whose rectangle holds the point and is not hidden by an
// ancestor: a clip shape the painter pushed, or the node rectangle that its blend, opacity and
// mask layers clip to.
template <class Visit>
void walk_range(NodeList nodes, const ComputedLayout& layout, float x, float y, std::size_t start, std::size_t end,
                bool skip_overs, Visit&& visit) {
  struct Saved {
    std::size_t end;
    Affine transform;
  };
  struct Container {
    std::size_t end;
    ClipContainer box;
  };
  struct Layer {
    std::size_t end;
    bool counts_as_clip;
  };
  std::vector<Saved> transforms;
  std::vector<Container> containers;
  std::vector<Layer> layers;
  std::size_t open_clips = 0;
  const std::size_t cap = medicion::max_capas();
  Affine acc = Affine::identity();
  std::size_t i = start;
  while (i < end) {
    // Leave what ended.
    while (!transforms.empty() && transforms.back().end <= i) {
      acc = transforms.back().transform;
      transforms.pop_back();
    }
    while (!containers.empty() && containers.back().end <= i) containers.pop_back();
    while (!layers.empty() && layers.back().end <= i) {
      if (layers.back().counts_as_clip && open_clips > 0) --open_clips;
      layers.pop_back();
    }
    const NodeCore& node = nodes[i];
    const std::size_t next_sibling = std::max(node.subtree_end, i + 1);
    if (skip_overs && node.over) {
      i = next_sibling;
      continue;
    }
    const std::optional<Rect> rect = layout.get(node.layout);
    if (!rect) {
      ++i;
      continue;
    }
    // Sticky offset, clip container, then the node's own transform, as painted.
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
    // The point in the node's space; a degenerate transform shows nothing of the subtree.
    vector::Point p { x, y };
    if (!transforms.empty()) {
      if (std::abs(acc.determinant()) < 1e-9) {
        i = next_sibling;
        continue;
      }
      p = acc.inverse().apply(p);
    }
    // Half-open inside test; a NaN is outside. A rectangle that reaches infinity is not drawn
    // by the rasteriser, so nothing of it is hit either.
    const float right = rect->x + rect->w;
    const float bottom = rect->y + rect->h;
    const bool drawable = std::isfinite(rect->x) && std::isfinite(rect->y) && std::isfinite(right) && std::isfinite(bottom);
    const bool inside = drawable && p.x >= rect->x && p.x < right && p.y >= rect->y && p.y < bottom;
    // The layers the painter opens here clip the node and its descendants to its rectangle.
    bool hides_below = false;
    const auto layer = [&](bool opens) {
      if (!opens) return;
      layers.push_back({ node.subtree_end, false });
      hides_below = hides_below || !inside;
    };
    layer(rare.blend && layers.size() < cap);
    layer(node.alpha && !std::isnan(*node.alpha) && layers.size() < cap);
    layer(rare.mask.has_value());
    if (inside) visit(i);
    // The clip of the descendants: the shape the painter pushes, when it pushes one. Pushed for
    // a rectangle that reaches infinity, it shows nothing.
    if (node.clip && open_clips < MAX_OPEN_CLIPS) {
      if (const std::optional<bool> within = geometria::clip_contains(rare, *rect, p)) {
        layers.push_back({ node.subtree_end, true });
        ++open_clips;
        hides_below = hides_below || !*within || !drawable;
      }
    }
    i = hides_below ? next_sibling : i + 1;
  }
}

// The base pass, then each outermost over subtree; `visit(i, in_over)`.
template <class Visit>
void walk(NodeList nodes, const ComputedLayout& layout, float x, float y, Visit&& visit) {
  walk_range(nodes, layout, x, y, 0, nodes.size(), true, [&](std::size_t i) { visit(i, false); });
  std::size_t i = 0;
  while (i < nodes.size()) {
    const NodeCore& node = nodes[i];
    if (!node.over) {
      ++i;
      continue;
    }
    const std::size_t end = std::min(node.subtree_end, nodes.size());
    walk_range(nodes, layout, x, y, i, end, false, [&](std::size_t k) { visit(k, true); });
    i = std::max(end, i + 1);
  }
}

std::optional<std::size_t> topmost(NodeList nodes, const ComputedLayout& layout, float x, float y,
                                   const auto& matches) {
  std::optional<std::size_t> normal, over;
  walk(nodes, layout, x, y, [&](std::size_t i, bool in_over) {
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
  walk(nodes, layout, x, y, [&](std::size_t i, bool) {
    if (nodes[i].has(Handlers::Scroll)) chain.push_back(i);
  });
  // Over subtrees are walked after the base pass; the chain runs innermost (last in pre-order)
  // first.
  std::sort(chain.begin(), chain.end(), std::greater<>());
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
