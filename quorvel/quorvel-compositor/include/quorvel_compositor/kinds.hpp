// Enumerations of the view record: accessible roles, pointer shapes and the phases that drag
// and gesture handlers receive. The byte values are the numbers the runtime publishes.
#pragma once

#include <cstdint>

namespace quorvel_compositor {

// Each names the platform accessibility role of the same name. A node with semantics but no
// role is published as a generic container.
enum class Role : std::uint8_t {
  Button = 0,
  TextInput = 1,
  Heading = 2,
  CheckBox = 3,
  Label = 4,
  Link = 5,
  MenuItem = 6,
  Tab = 7,
  Image = 8,
  Slider = 9,
  Group = 10,
  TabList = 11,
  Toolbar = 12,
  MenuBar = 13,
  Menu = 14,
  List = 15,
  ListItem = 16,
  Tree = 17,
  TreeItem = 18,
  Table = 19,
  Row = 20,
  Cell = 21,
  ColumnHeader = 22,
  ProgressIndicator = 23,
  Alert = 24,
  Status = 25,
  Tooltip = 26,
  Switch = 27,
  Dialog = 28,
  MultilineTextInput = 29,
  Terminal = 30,
  Splitter = 31,
};

// Each names the platform cursor of the same name; where no node sets one the runtime shows
// the default arrow.
enum class CursorKind : std::uint8_t {
  Default = 0,
  Pointer = 1,
  Text = 2,
  Crosshair = 3,
  Move = 4,
  Grab = 5,
  Grabbing = 6,
  NotAllowed = 7,
  Copy = 8,
  NoDrop = 9,
  Wait = 10,
  Progress = 11,
  Help = 12,
  ColResize = 13,
  RowResize = 14,
  EwResize = 15,
  NsResize = 16,
  NeswResize = 17,
  NwseResize = 18,
  ZoomIn = 19,
  ZoomOut = 20,
};

enum class DragPhase : std::uint8_t {
  Move = 0,  // the pointer moved while dragging
  End = 1,   // the drag ended
};

// The phase of a pinch or rotate gesture as the runtime passes it to scale and rotate handlers.
enum class GesturePhase : std::uint8_t {
  Start = 0,
  Update = 1,
  End = 2,
};

}  // namespace quorvel_compositor
