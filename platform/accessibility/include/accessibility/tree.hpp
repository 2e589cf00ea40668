// The accessibility tree that a window hands to the desktop's assistive tools: plain records
// with no platform type, so the toolkit builds them and an adapter publishes them.
//
// A `TreeUpdate` is a whole tree, immutable once handed over: the adapter may read it from its
// own thread while the UI thread builds the next one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace accessibility {

using NodeId = std::uint64_t;

enum class Role : std::uint8_t {
  Window,
  Button,
  TextInput,
  Heading,
  CheckBox,
  Label,
  Link,
  MenuItem,
  Tab,
  Image,
  Slider,
  Group,
  TabList,
  Toolbar,
  MenuBar,
  Menu,
  List,
  ListItem,
  Tree,
  TreeItem,
  Table,
  Row,
  Cell,
  ColumnHeader,
  ProgressIndicator,
  Alert,
  Status,
  Tooltip,
  Switch,
  Dialog,
  MultilineTextInput,
  Terminal,
  Splitter,
  GenericContainer,
};

enum class Action : std::uint8_t { Click, Focus, Collapse, Expand, ScrollIntoView };

// A set of actions.
class Actions {
 public:
  constexpr Actions() = default;
  constexpr void add(Action a) { bits_ |= bit(a); }
  [[nodiscard]] constexpr bool has(Action a) const { return (bits_ & bit(a)) != 0; }
  [[nodiscard]] constexpr bool empty() const { return bits_ == 0; }
  constexpr bool operator==(const Actions&) const = default;

 private:
  static constexpr std::uint8_t bit(Action a) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(a)); }
  std::uint8_t bits_ { 0 };
};

// Corners in window pixels.
struct Bounds {
  double x0 { 0 };
  double y0 { 0 };
  double x1 { 0 };
  double y1 { 0 };
  bool operator==(const Bounds&) const = default;
};

struct Node {
  Role role { Role::GenericContainer };
  std::optional<Bounds> bounds {};
  std::optional<std::string> label {};
  std::optional<std::string> description {};
  std::optional<std::string> value {};
  std::optional<bool> toggled {};
  std::optional<bool> expanded {};
  bool disabled { false };
  bool read_only { false };
  bool required { false };
  Actions actions {};
  std::vector<NodeId> children {};
  bool operator==(const Node&) const = default;
};

struct TreeUpdate {
  std::vector<std::pair<NodeId, Node>> nodes {};  // the root first
  NodeId root { 1 };
  std::uint64_t tree_id { 0 };
  NodeId focus { 1 };
};

// An assistive tool asks for `action` on node `target`.
struct ActionRequest {
  NodeId target { 0 };
  Action action { Action::Click };
  bool operator==(const ActionRequest&) const = default;
};

}  // namespace accessibility
