// The window's accessibility tree, built from a frame's mounted nodes, and the actions that
// assistive tools ask of its nodes.
//
// Identifiers: the window is 1; a mounted node has the id its identity across frames
// (quorvel_compositor/identity.hpp) was given when it first appeared, from 1000 up, kept for as
// long as the node stays in the tree and never given to another node (`IdBook`); node k of
// the external subtree hosted by the node of id 1000 + s is 2^40 + s × 2^24 + k. So an object
// an assistive tool holds names one node for its life: when the node goes the tool is told it
// is gone, rather than shown another node under the same id. The first tree's nodes are
// 1000, 1001, … in pre-order, which the functions below assume when given no ids. External
// nodes whose index does not fit in 24 bits are left out, so they can never take the
// identifiers of the next host.
//
// The tree is rebuilt from scratch on every push, and only while the adapter says an
// assistive client may listen. UI thread only.
#pragma once

#include <accessibility/adapter.hpp>
#include <accessibility/tree.hpp>
#include <quorvel_compositor/accesible.hpp>
#include <quorvel_compositor/identity.hpp>
#include <quorvel_compositor/mounted.hpp>

#include "quorvel_ui/handle.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvel_ui::a11y {

using accessibility::Action;
using accessibility::NodeId;
using quorvel_compositor::ComputedLayout;
using quorvel_compositor::NodeList;
using quorvel_wire_escena::accesible::ArbolAccesible;

inline constexpr NodeId ROOT_ID = 1;
inline constexpr NodeId FIRST_MOUNTED_ID = 1000;
inline constexpr NodeId EXTERNAL_BASE = NodeId { 1 } << 40;
inline constexpr NodeId EXTERNAL_STRIDE = NodeId { 1 } << 24;  // identifiers per host

[[nodiscard]] constexpr NodeId node_id_for(std::size_t i) { return FIRST_MOUNTED_ID + i; }
[[nodiscard]] constexpr std::optional<std::size_t> mounted_idx_for(NodeId id) {
  if (id < FIRST_MOUNTED_ID || id >= EXTERNAL_BASE) return std::nullopt;
  return static_cast<std::size_t>(id - FIRST_MOUNTED_ID);
}
// Node k of the external subtree hosted by the node whose id is 1000 + `host`.
[[nodiscard]] constexpr NodeId external_id_for(std::size_t host, std::uint32_t k) {
  return EXTERNAL_BASE + static_cast<NodeId>(host) * EXTERNAL_STRIDE + k;
}

// Where the node an id names lies in the list the ids were given for; none for an id that names
// none of its nodes.
using PositionOf = std::function<std::optional<std::size_t>(NodeId)>;

// The ids of the mounted nodes of a window, from one tree to the next.
class IdBook {
 public:
  // Gives the nodes of `nodes` their ids, in list order: the id a node's identity had in the
  // last tree, or a new one. The ids of nodes not in `nodes` are given up for good. `frame`
  // names the tree, for `frame()`.
  void assign(NodeList nodes, std::uint64_t frame);
  [[nodiscard]] std::span<const NodeId> ids() const { return ids_; }
  // The position in the last tree of the node that `id` names.
  [[nodiscard]] std::optional<std::size_t> position_of(NodeId id) const;
  // The `frame` of the last `assign`; 0 before the first.
  [[nodiscard]] std::uint64_t frame() const { return frame_; }

 private:
  std::unordered_map<quorvel_compositor::identity::NodeIdentity, NodeId> by_identity_ {};
  std::unordered_map<NodeId, std::size_t> positions_ {};
  std::vector<NodeId> ids_ {};
  std::vector<quorvel_compositor::identity::NodeIdentity> scratch_ {};
  NodeId next_ { FIRST_MOUNTED_ID };
  std::uint64_t frame_ { 0 };
};

// The accessibility role of a semantic role number (0 to 32); none, 32 or anything larger is
// the generic container.
[[nodiscard]] accessibility::Role role_for(std::optional<std::uint8_t> number);
// Whether a role number is one of the text-entry roles.
[[nodiscard]] bool es_campo(bool has_role, std::uint8_t role);

// Sets label, description, value, toggled, expanded and the flags from a node's semantics.
void apply_semantics(accessibility::Node& node, const quorvel_compositor::SemanticsSpec& semantics);

// Appends the reachable nodes of the external subtree hosted by the mounted node of id
// 1000 + `host`, whose origin lies at (x, y); returns the identifier of the subtree's focus when
// it is reachable.
[[nodiscard]] std::optional<NodeId> injertar_externo(std::vector<std::pair<NodeId, accessibility::Node>>& out,
                                                     std::size_t host, const ArbolAccesible& tree, float x, float y,
                                                     bool has_scroll_handler);

// The whole tree. `runtime_focus` is the position of the node carrying the runtime's keyboard
// focus; `has_scroll_handler(i)` tells whether node i handles its external subtree's scroll
// requests; `ids` are the nodes' ids in list order (empty: 1000 + position).
[[nodiscard]] accessibility::TreeUpdate build_tree(NodeList nodes, const ComputedLayout& layout,
                                                   std::optional<std::size_t> runtime_focus, std::string_view title,
                                                   std::uint64_t tree_id,
                                                   const std::function<bool(std::size_t)>& has_scroll_handler,
                                                   std::span<const NodeId> ids = {});

// The node that receives a click on node `i`: itself when it has a click message or callable,
// else its one plain clickable descendant when it has a role; none otherwise.
[[nodiscard]] std::optional<std::size_t> click_target_of(NodeList nodes, std::size_t i);

// The position of the first node whose focus key is `key`.
[[nodiscard]] std::optional<std::size_t> position_of_focus(NodeList nodes, std::optional<std::uint64_t> key);

template <quorvel_compositor::Message Msg>
using MountedNodes = std::vector<quorvel_compositor::MountedNode<Msg>>;

template <quorvel_compositor::Message Msg>
[[nodiscard]] accessibility::TreeUpdate build_tree(const MountedNodes<Msg>& nodes, const ComputedLayout& layout,
                                                   std::optional<std::size_t> runtime_focus, std::string_view title,
                                                   std::uint64_t tree_id, std::span<const NodeId> ids = {}) {
  return build_tree(
      NodeList(std::span(nodes)), layout, runtime_focus, title, tree_id,
      [&nodes](std::size_t i) { return nodes[i].rare().on_accessible_action != nullptr; }, ids);
}

// Pushes the frame's tree to the adapter, which builds it only while a client listens, with
// the ids of `book` (given to this tree, named `frame`, as it is built). Nothing happens before
// the first frame (`nodes` null).
template <quorvel_compositor::Message Msg>
void push_a11y_tree(accessibility::Adapter& adapter, IdBook& book, std::uint64_t frame, const MountedNodes<Msg>* nodes,
                    const ComputedLayout* layout, std::optional<std::uint64_t> focus_key, std::string_view title,
                    std::uint64_t tree_id) {
  if (nodes == nullptr || layout == nullptr) return;
  adapter.update_if_active([&] {
    const NodeList list { std::span(*nodes) };
    book.assign(list, frame);
    return build_tree(*nodes, *layout, position_of_focus(list, focus_key), title, tree_id, book.ids());
  });
}

// Click, collapse or expand on mounted node `i`: the target's message, or none.
template <quorvel_compositor::Message Msg>
[[nodiscard]] std::optional<Msg> accion_propia(const MountedNodes<Msg>& nodes, const ComputedLayout& layout,
                                               std::size_t i, Action action) {
  if (i >= nodes.size()) return std::nullopt;
  if (action == Action::Collapse || action == Action::Expand) {
    const auto& sem = nodes[i].semantics;
    if (!sem || !sem->expanded || *sem->expanded != (action == Action::Collapse)) return std::nullopt;
  } else if (action != Action::Click) {
    return std::nullopt;
  }
  const std::optional<std::size_t> target = click_target_of(NodeList(std::span(nodes)), i);
  if (!target) return std::nullopt;
  const auto& node = nodes[*target];
  if (const auto& callable = node.rare().on_click_at) {
    const std::optional<quorvel_compositor::Rect> r = layout.get(node.layout);
    if (!r) return std::nullopt;
    return (*callable)(r->w / 2, r->h / 2, r->w, r->h);
  }
  return node.on_click;
}

// An action on external node `id` (2^40 or more): through its host's click callable or
// scroll handler.
template <quorvel_compositor::Message Msg>
[[nodiscard]] std::optional<Msg> accion_externa(const MountedNodes<Msg>& nodes, const ComputedLayout& layout, NodeId id,
                                                Action action, const PositionOf& position_of = mounted_idx_for) {
  if (id < EXTERNAL_BASE) return std::nullopt;
  const NodeId host_slot = (id - EXTERNAL_BASE) / EXTERNAL_STRIDE;
  const auto k = static_cast<std::uint32_t>(id % EXTERNAL_STRIDE);
  if (host_slot >= EXTERNAL_BASE - FIRST_MOUNTED_ID) return std::nullopt;
  const std::optional<std::size_t> at = position_of(FIRST_MOUNTED_ID + host_slot);
  if (!at || *at >= nodes.size()) return std::nullopt;
  const auto& host = nodes[*at];
  const auto& tree = host.rare_props().accessible_tree;
  if (!tree || k >= tree->nodos.size()) return std::nullopt;
  const auto& ext = tree->nodos[k];
  bool allowed = false;
  switch (action) {
    case Action::Click: allowed = ext.clickable; break;
    case Action::Focus: allowed = ext.focusable || (ext.role && es_campo(true, *ext.role)); break;
    case Action::Collapse: allowed = ext.clickable && ext.expanded == std::optional<bool>(true); break;
    case Action::Expand: allowed = ext.clickable && ext.expanded == std::optional<bool>(false); break;
    case Action::ScrollIntoView: {
      const auto& handler = host.rare().on_accessible_action;
      return handler ? (*handler)(k) : std::nullopt;
    }
  }
  if (!allowed) return std::nullopt;
  const auto& callable = host.rare().on_click_at;
  const std::optional<quorvel_compositor::Rect> r = layout.get(host.layout);
  if (!callable || !r) return std::nullopt;
  const float px = std::clamp(ext.x + ext.width / 2, 0.0f, r->w);
  const float py = std::clamp(ext.y + ext.height / 2, 0.0f, r->h);
  return (*callable)(px, py, r->w, r->h);
}

// What an action request asks of the runtime: a new keyboard focus (the outer optional set;
// the inner none clears the focus) and/or a message to apply.
template <quorvel_compositor::Message Msg>
struct ActionOutcome {
  std::optional<std::optional<std::uint64_t>> focus {};
  std::optional<Msg> message {};
};

// Routes one request: the root, unknown identifiers and positions past the list are ignored.
// `position_of` finds the node an id names (by default the first tree's ids).
template <quorvel_compositor::Message Msg>
[[nodiscard]] ActionOutcome<Msg> resolve_action(const MountedNodes<Msg>& nodes, const ComputedLayout& layout,
                                                   accessibility::ActionRequest request,
                                                   const PositionOf& position_of = mounted_idx_for) {
  if (request.target >= EXTERNAL_BASE) {
    return { .message = accion_externa(nodes, layout, request.target, request.action, position_of) };
  }
  const std::optional<std::size_t> i = request.target >= FIRST_MOUNTED_ID ? position_of(request.target) : std::nullopt;
  if (!i || *i >= nodes.size()) return {};
  switch (request.action) {
    case Action::Focus: return { .focus = std::optional<std::optional<std::uint64_t>>(std::in_place, nodes[*i].rare_props().focus) };
    case Action::Click:
    case Action::Collapse:
    case Action::Expand: return { .message = accion_propia(nodes, layout, *i, request.action) };
    case Action::ScrollIntoView: return {};
  }
  return {};
}

// Makes the accessibility adapter of a window called `title`; none when the desktop offers no
// accessibility bus, and the program then runs without one.
using AdapterFactory =
    std::function<std::unique_ptr<accessibility::Adapter>(std::string_view title, accessibility::Callbacks callbacks)>;
// The desktop's adapter (accessibility/adapter.hpp).
[[nodiscard]] AdapterFactory desktop_adapter_factory();

// The runtime's user events carry the adapter's actions under their own names.
[[nodiscard]] constexpr AccessibilityAction action_of(Action a) {
  switch (a) {
    case Action::Click: return AccessibilityAction::Click;
    case Action::Focus: return AccessibilityAction::Focus;
    case Action::Expand: return AccessibilityAction::Expand;
    case Action::Collapse: return AccessibilityAction::Collapse;
    case Action::ScrollIntoView: return AccessibilityAction::ScrollIntoView;
  }
  return AccessibilityAction::Click;
}
[[nodiscard]] constexpr Action action_of(AccessibilityAction a) {
  switch (a) {
    case AccessibilityAction::Click: return Action::Click;
    case AccessibilityAction::Focus: return Action::Focus;
    case AccessibilityAction::Expand: return Action::Expand;
    case AccessibilityAction::Collapse: return Action::Collapse;
    case AccessibilityAction::ScrollIntoView: return Action::ScrollIntoView;
  }
  return Action::Click;
}

// The adapter's callbacks for window `window`: they may run on the adapter's own thread, so
// they only post the requests to the loop (a loop that has ended drops them).
template <class Msg>
[[nodiscard]] accessibility::Callbacks callbacks_posting_to(const typename Handle<Msg>::Sender& sender,
                                                            std::uint64_t window) {
  return accessibility::Callbacks {
    .action =
        [sender, window](accessibility::ActionRequest r) {
          const a11y_event::ActionRequested asked { .action = action_of(r.action), .target = r.target };
          (void)sender.send(user_event::Accessibility { AccessibilityEvent { .window = window, .request = asked } });
        },
    .tree_wanted =
        [sender, window] {
          (void)sender.send(user_event::Accessibility { AccessibilityEvent {
              .window = window, .request = a11y_event::InitialTreeRequested {} } });
        },
    .deactivated =
        [sender, window] {
          (void)sender.send(user_event::Accessibility { AccessibilityEvent {
              .window = window, .request = a11y_event::Deactivated {} } });
        },
  };
}

}  // namespace quorvel_ui::a11y
