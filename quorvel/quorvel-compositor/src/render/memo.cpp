/*
 * Finds a node by memo key, expresses rectangles relative to the first node, and shifts subtree
 * ends.
 */
#include "quorvel_compositor/render/memo.hpp"

namespace quorvel_compositor::render::memo::detail {

std::optional<std::size_t> find_placeholder(NodeList nodes, std::uint64_t key) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].memo_key == key) return i;
  }
  return std::nullopt;
}

// A node without a rectangle still takes a slot, so out[i] matches nodes[i].
void relative_rects(NodeList nodes, const ComputedLayout& layout, std::vector<Rect>& out) {
  out.clear();
  out.reserve(nodes.size());
  Rect origin {};
  if (!nodes.empty()) origin = layout.get(nodes[0].layout).value_or(Rect {});
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Rect r = layout.get(nodes[i].layout).value_or(Rect {});
    out.push_back(Rect { r.x - origin.x, r.y - origin.y, r.w, r.h });
  }
}

// Ends are absolute indices: with p 3 and count 2, an end of 5 becomes 7 while 3 stays.
void grow_subtree_ends(MutableNodeList nodes, std::size_t p, std::size_t count) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].subtree_end > p) nodes[i].subtree_end += count;
  }
}

}  // namespace quorvel_compositor::render::memo::detail
