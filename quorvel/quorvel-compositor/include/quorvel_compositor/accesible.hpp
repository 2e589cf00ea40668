// Accessible names, accessible children and click targets of a mounted node list.
//
// The runtime builds its accessibility tree from a frame's nodes in pre-order. These
// functions read only a node's semantics, text, alt text, whether it is clickable and where
// its subtree ends, gathered per node in `AccessibleFacts` (borrowed from the node, valid
// while the node lives), so they are compiled once whatever the message type. UI thread only.
#pragma once

#include "quorvel_compositor/semantics.hpp"
#include "quorvel_compositor/text_spec.hpp"
#include "quorvel_compositor/mounted.hpp"
#include "quorvel_compositor/view.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_compositor {

// What the accessibility functions read of one node.
struct AccessibleFacts {
  const SemanticsSpec* semantics { nullptr };
  const std::string* text { nullptr };      // the text's string, when the node has text
  const std::string* alt_text { nullptr };
  bool clickable { false };                 // an `on_click` message or an `on_click_at` handler
  std::size_t subtree_end { 0 };            // one past the node's last descendant
};

// The facts of a view node whose subtree ends at `subtree_end` in its list.
template <Message Msg>
[[nodiscard]] AccessibleFacts accessible_facts(const View<Msg>& view, std::size_t subtree_end) {
  const ViewRare<Msg>* rare = view.rare();
  return AccessibleFacts {
    .semantics = view.semantics() ? &*view.semantics() : nullptr,
    .text = view.text() ? &view.text()->text : nullptr,
    .alt_text = rare && rare->alt_text ? &*rare->alt_text : nullptr,
    .clickable = view.on_click().has_value() || (rare && rare->on_click_at),
    .subtree_end = subtree_end,
  };
}

// The facts of a mounted node.
[[nodiscard]] AccessibleFacts accessible_facts(const NodeCore& node);

// The node's accessible name: the label when it has semantics with one, else its text, else
// (only for a node with semantics) its alt text; returned whole.
[[nodiscard]] std::optional<std::string> etiqueta(const AccessibleFacts& node);

// The accessible children of node `i`, in order: its direct children except the hidden ones,
// which are left out with their whole subtree. `i` must index `nodes`.
[[nodiscard]] std::vector<std::size_t> direct_children(std::span<const AccessibleFacts> nodes, std::size_t i);

// Whether a click action on node `i` can be carried out: it is clickable itself, or it has a
// role and exactly one of its descendants is clickable and has no role (that one receives the
// click). Any `i` outside the list gives false.
[[nodiscard]] bool click_target(std::span<const AccessibleFacts> nodes, std::size_t i);

// `click_target` of every node of the list at once, in one pass however deeply the list
// nests (asking each node alone looks through its whole subtree).
[[nodiscard]] std::vector<bool> click_targets(std::span<const AccessibleFacts> nodes);

// The same questions asked of a mounted node list.
[[nodiscard]] std::optional<std::string> etiqueta(const NodeCore& node);
[[nodiscard]] std::vector<std::size_t> direct_children(NodeList nodes, std::size_t i);
[[nodiscard]] bool click_target(NodeList nodes, std::size_t i);
[[nodiscard]] std::vector<bool> click_targets(NodeList nodes);

// The same functions under the module's own name, as the runtime calls them.
namespace accesible {
using quorvel_compositor::click_target;
using quorvel_compositor::click_targets;
using quorvel_compositor::direct_children;
using quorvel_compositor::etiqueta;
using quorvel_compositor::accessible_facts;
}  // namespace accesible

}  // namespace quorvel_compositor
