// The retained mount: every frame's view is mounted into the same layout tree, keeping the
// layout nodes of the previous frame when the tree's shape (the child count of every view, in
// pre-order) is unchanged. Then only changed styles and changed text signatures dirty their
// layout nodes, and the layout engine recomputes only those paths.
//
// In a steady state nothing is allocated: the node list, both maps, the signature and
// child-count lists and the mounting stack are all recycled from the previous frame.
// UI thread only.
#pragma once

#include "quorvel_compositor/mounted.hpp"
#include "quorvel_compositor/render/montaje.hpp"
#include "quorvel_compositor/view.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel_compositor::render::retenido {

using Signature = std::optional<std::uint64_t>;

// The tree shape kept between frames, one per mounted tree.
struct RetainedLayout {
  std::vector<LayoutNodeId> node_ids {};       // by pre-order position, from the last full mount
  std::vector<std::uint32_t> child_counts {};  // the shape
  std::vector<Signature> signatures {};
  std::vector<std::uint32_t> spare_child_counts {};
  std::vector<Signature> spare_signatures {};
  std::vector<LayoutNodeId> stack {};
  LayoutNodeId root {};
};

template <Message Msg>
struct RetainedMount {
  Mounted<Msg> mounted {};
  RetainedLayout retained {};
  bool reused { false };  // the previous layout nodes were kept
};

// Appends the number of children of `view` and of each descendant, in pre-order. A memoised
// view counts as a leaf and its subtree is not visited, as mounting drops it.
template <Message Msg>
void view_child_counts(const View<Msg>& view, std::vector<std::uint32_t>& out) {
  const ViewRare<Msg>* rare = view.rare();
  if (rare != nullptr && rare->memo) {
    out.push_back(0);
    return;
  }
  out.push_back(static_cast<std::uint32_t>(view.children().size()));
  for (const View<Msg>& child : view.children()) view_child_counts(child, out);
}

// The text signature of a node: 0 for a node without text or with coloured runs; none (changed
// every frame) for a text with spans; otherwise a hash of every input of its measurement,
// natural size included.
[[nodiscard]] Signature measure_sig_of(const NodeCore& node);

// Makes the new lists current and keeps the old ones as the spare buffers.
void intercambiar_retenido(RetainedLayout& retained, std::vector<std::uint32_t>& child_counts,
                           std::vector<Signature>& signatures);

namespace detail {

// Steps 4–6 after the nodes are mounted: signatures, dirty marks, the id list and the swap.
void finish(LayoutTree& tree, RetainedLayout& retained, NodeList nodes, bool reused);

}  // namespace detail

// Mounts `view` into `tree`, reusing the previous frame's layout nodes when the shape is the
// same. `previous` lends its storage to the new mount.
template <Message Msg>
[[nodiscard]] RetainedMount<Msg> mount_incremental_reciclando(LayoutTree& tree, View<Msg> view,
                                                              std::optional<RetainedLayout> previous_layout,
                                                              std::optional<Mounted<Msg>> previous) {
  RetainedMount<Msg> result;
  RetainedLayout& retained = result.retained;
  const bool had_layout = previous_layout.has_value();
  if (had_layout) retained = std::move(*previous_layout);
  // 1–2. The new shape into the spare buffer, compared with the kept one.
  retained.spare_child_counts.clear();
  view_child_counts(view, retained.spare_child_counts);
  const bool same_shape = had_layout && retained.child_counts == retained.spare_child_counts &&
                          retained.node_ids.size() == retained.spare_child_counts.size();
  // 3. The previous frame's storage.
  Mounted<Msg>& out = result.mounted;
  if (previous) {
    out = std::move(*previous);
    out.nodes.clear();
    out.text_measures.clear();
    out.intrinsic.clear_for_reuse();
  }
  retained.stack.clear();
  out.nodes.reserve(retained.spare_child_counts.size());  // one node per counted view
  // 4–5. Mount reusing the ids, or clear the tree and mount afresh.
  if (same_shape) {
    out.root = montaje::mount_recursive(tree, view, out, &retained.node_ids, retained.stack);
  } else {
    tree.clear();
    out.root = montaje::mount_recursive(tree, view, out, nullptr, retained.stack);
  }
  retained.root = out.root;
  detail::finish(tree, retained, out.list(), same_shape);
  // 7. The shrink rule of per-frame lists.
  const std::size_t n = std::max<std::size_t>(out.nodes.size(), 1);
  if (out.nodes.capacity() > 4 * n) {
    out.nodes.shrink_to_fit();
    out.nodes.reserve(2 * n);
  }
  result.reused = same_shape;
  return result;
}

}  // namespace quorvel_compositor::render::retenido
