#include "quorvel_compositor/layout_builder.hpp"

namespace quorvel_compositor::layout_builder {

std::vector<Constraints> collect_builder_constraints(NodeList nodes, const ComputedLayout& layout) {
  std::vector<Constraints> out;
  std::size_t i = 0;
  while (i < nodes.size()) {
    const NodeCore& node = nodes[i];
    if (!node.has_layout_builder) {
      ++i;
      continue;
    }
    const std::optional<Rect> r = layout.get(node.layout);
    out.push_back(r ? Constraints { r->w, r->h } : Constraints {});
    // Its children are replaced by the expansion, so builders among them receive nothing.
    i = std::max(node.subtree_end, i + 1);
  }
  return out;
}

}  // namespace quorvel_compositor::layout_builder
