// Mounting: a view tree becomes a flat pre-order list of mounted nodes with one layout node per
// view, plus the text-measure and natural-size maps that the leaf measure reads.
//
// The view is consumed: every property is moved into its mounted node (messages are moved,
// never copied). A memoised view is mounted as a leaf placeholder; its children are dropped.
// A key that two siblings share is named as they are mounted (`identity::KeyCensus`). UI
// thread only.
#pragma once

#include "quorvel_compositor/identity.hpp"
#include "quorvel_compositor/mounted.hpp"
#include "quorvel_compositor/view.hpp"
#include "quorvel_compositor/walk.hpp"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace quorvel_compositor::render::montaje {

namespace detail {

// The layout node of one mounted view. Fresh (`reuse` null): a new leaf or node over
// `children`. Reuse: the given live node, its style replaced (and the node dirtied) only when
// it differs. A failure to create a node, or a dead reused id, ends the program.
[[nodiscard]] LayoutNodeId layout_node(LayoutTree& tree, LayoutStyle&& style, std::span<const LayoutNodeId> children,
                                       const LayoutNodeId* reuse);

// Records what the leaf measure needs of a leaf: its natural size and its text measure (a text
// with coloured runs is not measured through the map).
void record_leaf(MountedMaps& maps, const NodeCore& node, std::optional<IntrinsicSize> intrinsic);

// Moves a view's message-free properties into `node`. With `text_measured_alike` the node
// already holds a text that measures as the view's does, so only the parts that measuring
// ignores (colour, runs) are taken.
template <Message Msg>
void move_properties(View<Msg>& view, MountedNode<Msg>& node, bool text_measured_alike = false) {
  if (text_measured_alike && node.text && view.text()) {
    node.text->color = view.text()->color;
    node.text->runs = std::move(view.text()->runs);
  } else {
    node.text = std::move(view.text());
  }
  node.paint_with = std::move(view.paint_with());
  node.semantics = std::move(view.semantics());
  node.alpha = view.alpha();
  node.radius = view.radius();
  node.background = view.background();
  node.hover_background = view.hover_background();
  node.over = view.over();
  node.clip = view.clip();
  node.on_click = std::move(view.on_click());
  HandlerMask mask = node.on_click ? static_cast<HandlerMask>(Handlers::Click) | static_cast<HandlerMask>(Handlers::Clickable) : 0;
  if (std::unique_ptr<ViewRare<Msg>> rare = view.take_rare()) {
    mask |= rare->handler_mask();
    // The builder and the memo spec stay behind; the node keeps only that they were there.
    node.has_layout_builder = rare->layout_builder != nullptr;
    rare->layout_builder.reset();
    if (rare->memo) {
      node.memo_key = rare->memo->key;
      rare->memo.reset();
    }
    node.set_rare(std::move(rare));
  }
  node.handlers = mask;
}

}  // namespace detail

// Mounts `view` and its subtree at the end of `out.nodes` and returns its layout node. With
// `reuse` (ids by pre-order position) no layout node is created: each view takes the id of its
// position, which must be live. `stack` holds the ids of finished children until their parent
// is made. The tree is walked with lists of its own, so it may be of any depth.
template <Message Msg>
LayoutNodeId mount_subtree(LayoutTree& tree, View<Msg>& view, Mounted<Msg>& out, const std::vector<LayoutNodeId>* reuse,
                           std::vector<LayoutNodeId>& stack) {
  // What a view's node needs once its children are mounted.
  struct Open {
    std::size_t index;
    std::size_t stack_height;
    bool leaf;
    std::optional<IntrinsicSize> intrinsic;
  };
  walk::PathStack<Open> open;
  const std::size_t base = stack.size();
  identity::KeyCensus* keys = identity::KeyCensus::start();
  walk::depth_first(
      view,
      [&](View<Msg>& v) {
        // 1. The node, with the view's properties; its key, if any, among its siblings'.
        const std::size_t i = out.nodes.size();
        detail::move_properties(v, out.nodes.emplace_back());
        if (keys != nullptr && out.nodes[i].has_rare()) {
          if (const std::optional<std::uint64_t> key = out.nodes[i].rare_props().key) {
            keys->add(open.empty() ? 0 : open.top().index + 1, *key);
          }
        }
        const bool memo = out.nodes[i].memo_key.has_value();
        // 2. Its children next, unless the node stands in for a memoised subtree.
        open.push(Open { i, stack.size(), memo || v.children().empty(), out.nodes[i].rare_props().intrinsic_size });
        return memo ? walk::Next::SkipChildren : walk::Next::Children;
      },
      [&](View<Msg>& v) {
        const Open o = open.top();
        open.pop();
        // The children are dropped here, while they are still in the cache, so that dropping
        // the view leaves nothing below it to walk.
        v.children().clear();
        // 3. Its layout node, over the ids its children left on the stack.
        const LayoutNodeId* reused = reuse != nullptr ? &(*reuse)[o.index] : nullptr;
        const LayoutNodeId id = detail::layout_node(
            tree, std::move(v.style()),
            std::span<const LayoutNodeId>(stack.data() + o.stack_height, stack.size() - o.stack_height), reused);
        stack.resize(o.stack_height);
        // 4–5. Its place and, for a leaf, what measuring it needs.
        MountedNode<Msg>& node = out.nodes[o.index];
        node.layout = id;
        node.subtree_end = out.nodes.size();
        if (o.leaf) detail::record_leaf(out, node, o.intrinsic);
        stack.push_back(id);
      });
  if (keys != nullptr) keys->report();
  const LayoutNodeId root = stack[base];
  stack.resize(base);
  return root;
}

// Mounts `view` into fresh layout nodes of `tree` (which is not cleared first).
template <Message Msg>
[[nodiscard]] Mounted<Msg> mount(LayoutTree& tree, View<Msg> view) {
  Mounted<Msg> out;
  std::vector<LayoutNodeId> stack;
  out.root = mount_subtree(tree, view, out, nullptr, stack);
  return out;
}

}  // namespace quorvel_compositor::render::montaje
