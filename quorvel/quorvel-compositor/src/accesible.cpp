#include "quorvel_compositor/accesible.hpp"

#include <algorithm>

namespace quorvel_compositor {

namespace {

bool has_role(const HechosAccesibles& n) { return n.semantics != nullptr && n.semantics->role.has_value(); }

bool is_hidden(const HechosAccesibles& n) {
  return n.semantics != nullptr && n.semantics->hidden == std::optional<bool>(true);
}

// A subtree end that reaches past the list or does not move forward is clamped, so a damaged
// list can neither overrun nor loop.
std::size_t end_of(std::span<const HechosAccesibles> nodes, std::size_t j) {
  return std::clamp(nodes[j].subtree_end, j + 1, nodes.size());
}

}  // namespace

std::optional<std::string> etiqueta(const HechosAccesibles& node) {
  if (node.semantics == nullptr) {
    if (node.text != nullptr) return *node.text;
    return std::nullopt;
  }
  if (node.semantics->label) return *node.semantics->label;
  if (node.text != nullptr) return *node.text;
  if (node.alt_text != nullptr) return *node.alt_text;
  return std::nullopt;
}

std::vector<std::size_t> direct_children(std::span<const HechosAccesibles> nodes, std::size_t i) {
  std::vector<std::size_t> out;
  if (i >= nodes.size()) return out;
  const std::size_t end = end_of(nodes, i);
  for (std::size_t j = i + 1; j < end; j = end_of(nodes, j)) {
    if (!is_hidden(nodes[j])) out.push_back(j);
  }
  return out;
}

bool click_target(std::span<const HechosAccesibles> nodes, std::size_t i) {
  if (i >= nodes.size()) return false;
  if (nodes[i].clickable) return true;
  if (!has_role(nodes[i])) return false;
  std::size_t plain_clickable = 0;
  const std::size_t end = end_of(nodes, i);
  for (std::size_t j = i + 1; j < end; ++j) {
    if (nodes[j].clickable && !has_role(nodes[j]) && ++plain_clickable > 1) return false;
  }
  return plain_clickable == 1;
}

}  // namespace quorvel_compositor
