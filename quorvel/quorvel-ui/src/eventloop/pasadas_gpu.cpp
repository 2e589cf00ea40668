/*
 * Walks the flat node list and collects the regions that need a backdrop blur or a filter pass.
 * Both walks rely on subtree_end, the index just past a node's descendants, to jump over a
 * subtree.
 */
#include "quorvel_ui/eventloop/redraw.hpp"

#include <algorithm>

namespace quorvel_ui {

std::vector<BackdropBlur> backdrop_blurs(quorvel_compositor::NodeList list,
                                         const quorvel_compositor::ComputedLayout& layout) {
  std::vector<BackdropBlur> out;
  for (std::size_t i = 0; i < list.size();) {
    const auto& node = list[i];
    auto rect = layout.get(node.layout);
    const auto& blur = node.rare_props().backdrop_blur;
    if (rect && blur && *blur > 0.0f) {
      out.push_back({ *rect, *blur });
      // Descendants of a blurred node get no entry of their own. The max guarantees progress even
      // if subtree_end is not beyond i.
      i = std::max(node.subtree_end, i + 1);
    } else {
      ++i;
    }
  }
  return out;
}

std::vector<FilterPass> filter_passes(quorvel_compositor::NodeList list,
                                      const quorvel_compositor::ComputedLayout& layout) {
  std::vector<FilterPass> out;
  for (std::size_t i = 0; i < list.size();) {
    const auto& node = list[i];
    auto rect = layout.get(node.layout);
    const auto& filters = node.rare_props().filters;
    if (!rect || filters.empty()) {
      ++i;
      continue;
    }
    for (const auto& f : filters) {
      if (std::holds_alternative<quorvel_compositor::Blur>(f) || std::holds_alternative<quorvel_compositor::ColorMatrix>(f)) {
        // One pass per blur or colour matrix, in the node's own order and over the same rectangle.
        out.push_back({ f, *rect });
      }
    }
    i = std::max(node.subtree_end, i + 1);
  }
  return out;
}

}  // namespace quorvel_ui
