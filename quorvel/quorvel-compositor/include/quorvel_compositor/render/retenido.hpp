// The retained mount: every frame's view is mounted into the same layout tree, keeping the
// layout nodes of the previous frame when the tree's shape (the child count of every view, in
// pre-order) is unchanged. Then only changed styles and changed text signatures dirty their
// layout nodes, and the layout engine recomputes only those paths.
//
// In a steady state nothing is allocated: the node list, both maps, the signature and
// child-count lists and the mounting stack are all recycled from the previous frame.
//
// A same-shape mount into the previous frame's own nodes compares each view's layout style
// with the bytes kept here first, and with the layout engine's copy only when they differ:
// the engine's nodes are large and scattered, and comparing every field of every style was
// most of an unchanged frame.
// UI thread only.
#pragma once

#include "quorvel_compositor/mounted.hpp"
#include "quorvel_compositor/render/montaje.hpp"
#include "quorvel_compositor/view.hpp"
#include "quorvel_compositor/walk.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel_compositor::render::retenido {

using Signature = std::optional<std::uint64_t>;

// The bytes of the layout style a layout node holds, to tell an unchanged style without
// reading the engine's copy. Equal bytes are an equal style: every field bit for bit (a NaN
// too, which gives the same layout again) and no grid tracks. Unequal bytes say nothing (the
// padding inside a field may differ), so the engine's copy decides then. The bytes between
// fields are left out, as they differ between equal styles often; and only styles without
// tracks are kept, so the track lists themselves are left out too.
struct StyleBytes {
  static constexpr std::size_t HEAD = offsetof(LayoutStyle, grid_template_rows);  // up to the track lists
  static constexpr std::size_t TAIL = sizeof(LayoutStyle) - offsetof(LayoutStyle, grid_auto_flow);  // after them

  alignas(LayoutStyle) std::byte bytes[HEAD + TAIL];
  bool known { false };  // false: nothing kept, or a style with grid tracks

  [[nodiscard]] bool matches(const LayoutStyle& style) const;
  void keep(const LayoutStyle& style);
};

// The tree shape kept between frames, one per mounted tree.
struct RetainedLayout {
  std::vector<LayoutNodeId> node_ids {};       // by pre-order position, from the last full mount
  std::vector<std::uint32_t> child_counts {};  // the shape
  std::vector<Signature> signatures {};
  // By pre-order position, the style each layout node holds. Cleared by any mount other than
  // the in-place one, which alone keeps it.
  std::vector<StyleBytes> styles {};
  std::vector<std::uint32_t> spare_child_counts {};
  std::vector<Signature> spare_signatures {};
  std::vector<LayoutNodeId> stack {};
  LayoutNodeId root {};
  std::uint64_t stamp { 0 };  // the stamp of the list last mounted with this record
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
  walk::pre_order(view, [&out](const View<Msg>& v) {
    const ViewRare<Msg>* rare = v.rare();
    if (rare != nullptr && rare->memo) {
      out.push_back(0);
      return walk::Next::SkipChildren;
    }
    out.push_back(static_cast<std::uint32_t>(v.children().size()));
    return walk::Next::Children;
  });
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

// Whether a node measures as it did: the same text inputs (every field of the measure record
// and of the signature; colours and runs' colours are not among them) and the same natural
// size. A text with spans never does, as it is measured afresh every frame.
[[nodiscard]] bool measures_alike(const NodeCore& before, const std::optional<TextSpec>& text,
                                  const std::optional<IntrinsicSize>& natural);

// After a node's measure inputs changed: its entries in the maps (a leaf only), its signature,
// and the dirty mark that makes the layout measure it again.
void remeasure(LayoutTree& tree, MountedMaps& maps, RetainedLayout& retained, const NodeCore& node, std::size_t i,
               bool leaf);

// Whether `previous` is the node list that `retained` was made from, so its nodes can be
// mounted into in place.
[[nodiscard]] bool same_list(const RetainedLayout& retained, NodeList previous, const MountedMaps& previous_maps);

// A stamp no list has carried yet; unique across records.
[[nodiscard]] std::uint64_t next_stamp();

// The same-shape mount into the previous frame's own nodes and maps: each view's properties
// replace those of the node at its position, the layout node's style is compared as in the
// reuse mode, and only a node whose measure inputs changed has its signature and map entries
// computed again; every other node keeps them as they were.
template <Message Msg>
void remount_in_place(LayoutTree& tree, View<Msg>& view, Mounted<Msg>& out, RetainedLayout& retained, std::size_t& next) {
  // What a view's node needs once its children are mounted.
  struct Open {
    std::size_t index;
    bool alike;
    bool leaf;
  };
  walk::PathStack<Open> open;
  walk::depth_first(
      view,
      [&](View<Msg>& v) {
        const std::size_t i = next++;
        MountedNode<Msg>& node = out.nodes[i];
        const ViewRare<Msg>* rare = v.rare();
        const bool alike = measures_alike(node, v.text(), rare != nullptr ? rare->intrinsic_size : std::nullopt);
        // What a mount leaves unset on a fresh node is cleared first.
        node.has_layout_builder = false;
        node.memo_key.reset();
        node.scene.reset();
        node.set_rare(nullptr);
        montaje::detail::move_properties(v, node, alike);
        const bool memo = node.memo_key.has_value();
        open.push(Open { i, alike, memo || v.children().empty() });
        return memo ? walk::Next::SkipChildren : walk::Next::Children;
      },
      [&](View<Msg>& v) {
        const Open o = open.top();
        open.pop();
        // The children are dropped here, while they are still in the cache, rather than in a
        // walk of their own once the mount is done.
        v.children().clear();
        MountedNode<Msg>& node = out.nodes[o.index];
        const LayoutNodeId id = retained.node_ids[o.index];
        // The engine's copy is read only when the kept bytes differ.
        StyleBytes& kept = retained.styles[o.index];
        if (!kept.matches(v.style())) {
          kept.keep(v.style());
          (void)montaje::detail::layout_node(tree, std::move(v.style()), {}, &id);
        }
        node.layout = id;
        node.subtree_end = next;
        if (!o.alike) remeasure(tree, out, retained, node, o.index, o.leaf);
      });
}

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
  // The same shape over the previous frame's own list: its nodes and maps are kept and only
  // what changed is written.
  if (same_shape && previous && detail::same_list(retained, previous->list(), *previous)) {
    Mounted<Msg>& out = result.mounted;
    out = std::move(*previous);
    retained.stamp = out.retained_stamp = detail::next_stamp();
    if (retained.styles.size() != retained.node_ids.size()) retained.styles.assign(retained.node_ids.size(), {});
    std::size_t next = 0;
    detail::remount_in_place(tree, view, out, retained, next);
    std::swap(retained.child_counts, retained.spare_child_counts);  // equal lists
    result.reused = true;
    return result;
  }
  // 3. The previous frame's storage. The styles are replaced below without their bytes.
  retained.styles.clear();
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
    out.root = montaje::mount_subtree(tree, view, out, &retained.node_ids, retained.stack);
  } else {
    tree.clear();
    out.root = montaje::mount_subtree(tree, view, out, nullptr, retained.stack);
  }
  retained.root = out.root;
  retained.stamp = out.retained_stamp = detail::next_stamp();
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
