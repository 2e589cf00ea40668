// An accessibility subtree that an application supplies for a view node; the runtime grafts
// it under the host node's accessibility node.
//
// Node 0 is the subtree's root. Children are indices into the same list; the runtime follows
// only indices greater than the node's own, so the list is ordered parents first and a bad
// index can never make a cycle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel_wire_escena::accesible {

struct NodoAccesible {
  std::vector<std::uint32_t> children;
  std::optional<std::string> label;
  std::optional<std::string> description;
  std::optional<std::string> value;
  // Relative to the host node's top-left corner.
  float x { 0 };
  float y { 0 };
  float width { 0 };
  float height { 0 };
  std::optional<std::uint8_t> role;  // the view tree's role numbering, 0 to 31
  bool disabled { false };
  bool read_only { false };
  bool required { false };
  bool clickable { false };
  bool focusable { false };
  std::optional<bool> toggled;
  std::optional<bool> expanded;
  bool operator==(const NodoAccesible&) const = default;
};

struct ArbolAccesible {
  std::vector<NodoAccesible> nodos;
  std::optional<std::uint32_t> focused;  // index of the focused node
  bool operator==(const ArbolAccesible&) const = default;
};

}  // namespace quorvel_wire_escena::accesible
