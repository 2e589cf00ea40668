// The accessibility semantics of a view node. The eight flags are tri-states: unset says
// nothing to the accessibility tree.
#pragma once

#include "quorvel_compositor/kinds.hpp"

#include <memory>
#include <optional>
#include <string>

namespace quorvel_compositor {

// An immutable, reference-counted string; copies share it.
using SharedText = std::shared_ptr<const std::string>;

// Unset, false or true.
using TriState = std::optional<bool>;

struct SemanticsSpec {
  TriState checked {};    // toggled state of a check box or switch; wins over `pressed`
  TriState pressed {};    // toggled state of a toggle button
  TriState expanded {};
  TriState disabled {};
  TriState read_only {};
  TriState required {};
  TriState hidden {};     // true leaves the node and its subtree out of the tree
  TriState focused {};    // true marks the accessibility focus
  SharedText label {};
  SharedText description {};
  SharedText value {};
  std::optional<Role> role {};
};

}  // namespace quorvel_compositor
