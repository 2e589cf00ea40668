/*
 * Creates or reuses layout nodes and records what leaves need for measuring; an engine failure is
 * fatal.
 */
#include "quorvel_compositor/render/montaje.hpp"

#include <fatal/fatal.hpp>

namespace quorvel_compositor::render::montaje::detail {

LayoutNodeId layout_node(LayoutTree& tree, LayoutStyle&& style, std::span<const LayoutNodeId> children,
                         const LayoutNodeId* reuse) {
  // The children argument is not read on this path: the reused node keeps its id and the children
  // it already has.
  if (reuse != nullptr) {
    layout::Tree& engine = tree.engine();
    const auto stored = engine.style(reuse->engine());
    if (!stored) fatal::fail("retained layout node is not live");
    // Only a changed style dirties the node (and its ancestors).
    if (!(**stored == style)) {
      if (!engine.set_style(reuse->engine(), std::move(style))) fatal::fail("retained layout node is not live");
    }
    return *reuse;
  }
  if (children.empty()) {
    auto id = tree.leaf(std::move(style));
    if (!id) fatal::fail("layout leaf");
    return *id;
  }
  auto id = tree.node(std::move(style), children);
  if (!id) fatal::fail("layout node");
  return *id;
}

// Keyed by layout id, so recording a reused node again replaces its intrinsic size. Text that has
// runs is left out of the text measures.
void record_leaf(MountedMaps& maps, const NodeCore& node, std::optional<IntrinsicSize> intrinsic) {
  if (intrinsic) maps.intrinsic.insert_or_assign(node.layout, *intrinsic);
  if (node.text && !node.text->runs) maps.text_measures.set(node.layout, *node.text);
}

}  // namespace quorvel_compositor::render::montaje::detail
