#include "quorvel_compositor/accesible.hpp"

#include <algorithm>

namespace quorvel_compositor {

namespace {

bool has_role(const AccessibleFacts& n) { return n.semantics != nullptr && n.semantics->role.has_value(); }

bool is_hidden(const AccessibleFacts& n) {
  return n.semantics != nullptr && n.semantics->hidden == std::optional<bool>(true);
}

// The facts of node j of either kind of list.
const AccessibleFacts& facts(std::span<const AccessibleFacts> nodes, std::size_t j) { return nodes[j]; }
AccessibleFacts facts(NodeList nodes, std::size_t j) { return accessible_facts(nodes[j]); }

// A subtree end that reaches past the list or does not move forward is clamped, so a damaged
// list can neither overrun nor loop.
template <class List>
std::size_t end_of(const List& nodes, std::size_t j) {
  return std::clamp(facts(nodes, j).subtree_end, j + 1, nodes.size());
}

template <class List>
std::vector<std::size_t> children_of(const List& nodes, std::size_t i) {
  std::vector<std::size_t> out;
  if (i >= nodes.size()) return out;
  const std::size_t end = end_of(nodes, i);
  for (std::size_t j = i + 1; j < end; j = end_of(nodes, j)) {
    if (!is_hidden(facts(nodes, j))) out.push_back(j);
  }
  return out;
}

// A descendant that would receive a click on a composite: clickable, with no role of its own.
bool plain_clickable(const AccessibleFacts& n) { return n.clickable && !has_role(n); }

template <class List>
bool target_of(const List& nodes, std::size_t i) {
  if (i >= nodes.size()) return false;
  const AccessibleFacts self = facts(nodes, i);
  if (self.clickable) return true;
  if (!has_role(self)) return false;
  std::size_t found = 0;
  const std::size_t end = end_of(nodes, i);
  for (std::size_t j = i + 1; j < end; ++j) {
    if (plain_clickable(facts(nodes, j)) && ++found > 1) return false;
  }
  return found == 1;
}

// The same answer for every node: the plain clickable nodes among the first k of the list,
// for every k, give the count in any node's subtree by one subtraction.
template <class List>
std::vector<bool> targets_of(const List& nodes) {
  const std::size_t n = nodes.size();
  std::vector<std::size_t> plain_before(n + 1, 0);
  for (std::size_t k = 0; k < n; ++k) plain_before[k + 1] = plain_before[k] + (plain_clickable(facts(nodes, k)) ? 1 : 0);
  std::vector<bool> out(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    const AccessibleFacts self = facts(nodes, i);
    out[i] = self.clickable || (has_role(self) && plain_before[end_of(nodes, i)] - plain_before[i + 1] == 1);
  }
  return out;
}

}  // namespace

std::optional<std::string> etiqueta(const AccessibleFacts& node) {
  if (node.semantics == nullptr) {
    if (node.text != nullptr) return *node.text;
    return std::nullopt;
  }
  if (node.semantics->label) return *node.semantics->label;
  if (node.text != nullptr) return *node.text;
  if (node.alt_text != nullptr) return *node.alt_text;
  return std::nullopt;
}

std::vector<std::size_t> direct_children(std::span<const AccessibleFacts> nodes, std::size_t i) {
  return children_of(nodes, i);
}

bool click_target(std::span<const AccessibleFacts> nodes, std::size_t i) { return target_of(nodes, i); }

std::vector<bool> click_targets(std::span<const AccessibleFacts> nodes) { return targets_of(nodes); }

AccessibleFacts accessible_facts(const NodeCore& node) {
  const RareProps& rare = node.rare_props();
  return AccessibleFacts {
    .semantics = node.semantics ? &*node.semantics : nullptr,
    .text = node.text ? &node.text->text : nullptr,
    .alt_text = rare.alt_text ? &*rare.alt_text : nullptr,
    .clickable = node.has(Handlers::Clickable),
    .subtree_end = node.subtree_end,
  };
}

std::optional<std::string> etiqueta(const NodeCore& node) { return etiqueta(accessible_facts(node)); }

std::vector<std::size_t> direct_children(NodeList nodes, std::size_t i) { return children_of(nodes, i); }

bool click_target(NodeList nodes, std::size_t i) { return target_of(nodes, i); }

std::vector<bool> click_targets(NodeList nodes) { return targets_of(nodes); }

}  // namespace quorvel_compositor
