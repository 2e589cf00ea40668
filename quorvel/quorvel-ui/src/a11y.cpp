#include "quorvel_ui/a11y.hpp"

#include "quorvel_hal/aviso.hpp"

#include <algorithm>
#include <unordered_map>

namespace quorvel_ui::a11y {

namespace {

using accessibility::Node;
using accessibility::Role;
using quorvel_compositor::NodeCore;

constexpr std::uint8_t GENERIC_ROLE = 32;

bool flag(const std::optional<bool>& b) { return b.value_or(false); }

bool hidden(const NodeCore& n) { return n.semantics && flag(n.semantics->hidden); }

bool has_click_handler(const NodeCore& n) { return n.has(quorvel_compositor::Handlers::Clickable); }

// A semantic role other than the generic container.
bool has_own_role(const NodeCore& n) { return n.semantics && n.semantics->role.has_value(); }

std::optional<std::uint8_t> role_number(const NodeCore& n) {
  if (!n.semantics || !n.semantics->role) return std::nullopt;
  return static_cast<std::uint8_t>(*n.semantics->role);
}

std::size_t end_of(NodeList nodes, std::size_t i) { return std::clamp(nodes[i].subtree_end, i + 1, nodes.size()); }

}  // namespace

Role role_for(std::optional<std::uint8_t> number) {
  if (!number || *number >= GENERIC_ROLE) return Role::GenericContainer;
  // The accessibility roles list the semantic roles in order, after the window.
  return static_cast<Role>(*number + 1);
}

bool es_campo(bool has_role, std::uint8_t role) { return has_role && (role == 1 || role == 29); }

void apply_semantics(Node& node, const quorvel_compositor::SemanticsSpec& s) {
  if (s.label) node.label = *s.label;
  if (s.description) node.description = *s.description;
  if (s.value) node.value = *s.value;
  if (s.checked) {
    node.toggled = *s.checked;
  } else if (s.pressed) {
    node.toggled = *s.pressed;
  }
  if (s.expanded) node.expanded = *s.expanded;
  node.disabled = flag(s.disabled);
  node.read_only = flag(s.read_only);
  node.required = flag(s.required);
}

std::optional<NodeId> injertar_externo(std::vector<std::pair<NodeId, Node>>& out, std::size_t host,
                                       const ArbolAccesible& tree, float x, float y, bool has_scroll_handler) {
  const std::size_t count = tree.nodos.size();
  // Indices past 24 bits would run into the next host's identifiers: they are never reached.
  const std::size_t limit = std::min<std::size_t>(count, EXTERNAL_STRIDE);
  const auto forward = [&](std::size_t k, std::uint32_t c) { return c > k && c < limit; };

  // 1. Reachability, following only forward references, so no cycle can form.
  std::vector<bool> reachable(limit, false);
  if (limit > 0) reachable[0] = true;
  for (std::size_t k = 0; k < limit; ++k) {
    if (!reachable[k]) continue;
    for (std::uint32_t c : tree.nodos[k].children) {
      if (forward(k, c)) reachable[c] = true;
    }
  }

  // 2. One node per reachable index.
  for (std::size_t k = 0; k < limit; ++k) {
    if (!reachable[k]) continue;
    const auto& e = tree.nodos[k];
    Node n { .role = role_for(e.role) };
    n.bounds = accessibility::Bounds { .x0 = static_cast<double>(e.x) + x,
                                       .y0 = static_cast<double>(e.y) + y,
                                       .x1 = static_cast<double>(e.x) + x + e.width,
                                       .y1 = static_cast<double>(e.y) + y + e.height };
    n.label = e.label;
    n.description = e.description;
    n.value = e.value;
    n.toggled = e.toggled;
    n.expanded = e.expanded;
    n.disabled = e.disabled;
    n.read_only = e.read_only;
    n.required = e.required;
    if (e.clickable) n.actions.add(Action::Click);
    if (e.focusable || (e.role && es_campo(true, *e.role))) n.actions.add(Action::Focus);
    if (e.clickable && e.expanded) n.actions.add(*e.expanded ? Action::Collapse : Action::Expand);
    if (has_scroll_handler) n.actions.add(Action::ScrollIntoView);
    for (std::uint32_t c : e.children) {
      if (forward(k, c)) n.children.push_back(external_id_for(host, c));
    }
    out.emplace_back(external_id_for(host, static_cast<std::uint32_t>(k)), std::move(n));
  }

  // 3. The subtree's focus, when it names a node that made it into the tree.
  if (tree.focused && *tree.focused < limit && reachable[*tree.focused]) return external_id_for(host, *tree.focused);
  return std::nullopt;
}

std::optional<std::size_t> click_target_of(NodeList nodes, std::size_t i) {
  if (i >= nodes.size()) return std::nullopt;
  if (has_click_handler(nodes[i])) return i;
  if (!has_own_role(nodes[i])) return std::nullopt;
  std::optional<std::size_t> found;
  const std::size_t end = end_of(nodes, i);
  for (std::size_t j = i + 1; j < end; ++j) {
    if (!has_click_handler(nodes[j]) || has_own_role(nodes[j])) continue;
    if (found) return std::nullopt;  // two candidates: no single target
    found = j;
  }
  return found;
}

std::optional<std::size_t> position_of_focus(NodeList nodes, std::optional<std::uint64_t> key) {
  if (!key) return std::nullopt;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].rare_props().focus == key) return i;
  }
  return std::nullopt;
}

void IdBook::assign(NodeList nodes, std::uint64_t frame) {
  quorvel_compositor::identity::identities(nodes, scratch_);
  // Ids below the external range; should a run ever use them all, every node is named anew.
  if (next_ + nodes.size() >= EXTERNAL_BASE / 2) {
    by_identity_.clear();
    next_ = FIRST_MOUNTED_ID;
  }
  std::unordered_map<quorvel_compositor::identity::NodeIdentity, NodeId> kept;
  kept.reserve(scratch_.size());
  ids_.resize(scratch_.size());
  positions_.clear();
  for (std::size_t i = 0; i < scratch_.size(); ++i) {
    NodeId id = 0;
    if (auto it = by_identity_.find(scratch_[i]); it != by_identity_.end()) {
      id = it->second;
    } else {
      id = next_++;
    }
    // Two nodes of one tree with one identity (a digest collision) get ids of their own.
    if (!kept.emplace(scratch_[i], id).second) id = next_++;
    ids_[i] = id;
    positions_[id] = i;
  }
  by_identity_ = std::move(kept);
  frame_ = frame;
}

std::optional<std::size_t> IdBook::position_of(NodeId id) const {
  const auto it = positions_.find(id);
  if (it == positions_.end()) return std::nullopt;
  return it->second;
}

accessibility::TreeUpdate build_tree(NodeList nodes, const ComputedLayout& layout,
                                     std::optional<std::size_t> runtime_focus, std::string_view title,
                                     std::uint64_t tree_id, const std::function<bool(std::size_t)>& has_scroll_handler,
                                     std::span<const NodeId> ids) {
  accessibility::TreeUpdate update { .root = ROOT_ID, .tree_id = tree_id, .focus = ROOT_ID };
  const bool given = ids.size() == nodes.size();
  auto id_of = [&](std::size_t i) { return given ? ids[i] : node_id_for(i); };
  auto slot_of = [&](std::size_t i) { return static_cast<std::size_t>(id_of(i) - FIRST_MOUNTED_ID); };

  // 1. The window.
  Node root { .role = Role::Window, .label = std::string(title) };
  if (!nodes.empty() && !hidden(nodes[0])) root.children.push_back(id_of(0));
  update.nodes.emplace_back(ROOT_ID, std::move(root));

  std::vector<bool> present(nodes.size(), false);
  std::optional<std::size_t> semantic_focus;
  std::optional<NodeId> first_external_focus;
  std::unordered_map<std::size_t, NodeId> external_focus;  // by host

  // 2. Pre-order, leaving out hidden nodes with their subtrees.
  const std::vector<bool> click_targets = quorvel_compositor::click_targets(nodes);
  std::size_t skip_until = 0;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const NodeCore& core = nodes[i];
    if (i < skip_until || hidden(core)) {
      skip_until = std::max(skip_until, core.subtree_end);
      continue;
    }
    present[i] = true;

    // 3. Role, and the first node that says it has the focus.
    Node n { .role = role_for(role_number(core)) };
    if (core.semantics && flag(core.semantics->focused) && !semantic_focus) semantic_focus = i;

    // 4. Bounds.
    const std::optional<quorvel_compositor::Rect> rect = layout.get(core.layout);
    if (rect) n.bounds = accessibility::Bounds { rect->x, rect->y, rect->x + rect->w, rect->y + rect->h };

    // 5. Semantics, then the accessible name.
    if (core.semantics) apply_semantics(n, *core.semantics);
    if (std::optional<std::string> name = quorvel_compositor::etiqueta(core)) n.label = std::move(name);

    // 6. Actions.
    if (core.rare_props().focus) n.actions.add(Action::Focus);
    if (click_targets[i]) {
      n.actions.add(Action::Click);
      if (core.semantics && core.semantics->expanded) {
        n.actions.add(*core.semantics->expanded ? Action::Collapse : Action::Expand);
      }
    }

    // 7. Children, then the external subtree's root.
    for (std::size_t c : quorvel_compositor::direct_children(nodes, i)) n.children.push_back(id_of(c));
    const auto& tree = core.rare_props().accessible_tree;
    if (tree && !tree->nodos.empty()) {
      const float ox = rect ? rect->x : 0.0f;
      const float oy = rect ? rect->y : 0.0f;
      const std::optional<NodeId> focus = injertar_externo(update.nodes, slot_of(i), *tree, ox, oy, has_scroll_handler(i));
      if (focus) {
        external_focus[i] = *focus;
        if (!first_external_focus) first_external_focus = focus;
      }
      n.children.push_back(external_id_for(slot_of(i), 0));
    }

    // 8. The node itself.
    update.nodes.emplace_back(id_of(i), std::move(n));
  }

  // 9. The focus. A runtime focus on a node left out of the tree gives way to the next rule.
  std::optional<std::size_t> chosen;
  if (runtime_focus && *runtime_focus < present.size() && present[*runtime_focus]) {
    chosen = runtime_focus;
  } else if (semantic_focus) {
    chosen = semantic_focus;
  }
  if (chosen) {
    auto inner = external_focus.find(*chosen);
    update.focus = inner != external_focus.end() ? inner->second : id_of(*chosen);
  } else if (first_external_focus) {
    update.focus = *first_external_focus;
  }
  return update;
}

AdapterFactory desktop_adapter_factory() {
  return [](std::string_view title, accessibility::Callbacks callbacks) -> std::unique_ptr<accessibility::Adapter> {
    auto opened = accessibility::open_desktop_adapter(std::string(title), std::move(callbacks));
    if (!opened) {
      // No bus or no bridge is a desktop without assistive tools; a missing module on a desktop
      // that has them is a broken installation, which its users would not see otherwise.
      if (opened.error().kind == accessibility::AdapterError::ModuleMissing) {
        quorvel_hal::aviso::escribir("quorvel-ui: {}", accessibility::describe(opened.error()));
      }
      return nullptr;
    }
    return std::move(*opened);
  };
}

}  // namespace quorvel_ui::a11y
