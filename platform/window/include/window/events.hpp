// What the window system reports about one window, in physical pixels of its surface.
//
// Plain values, independent of the window-system library underneath. Keys carry the logical
// key under the current layout together with the text the press produced, merged into one
// event, so a press of Space carries " " and Shift+G carries "G"; text typed without a key
// press of its own (an input method's result) arrives as an `ImeCommit` instead.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace window {

using WindowId = std::uint64_t;

// ---- Keys.
// A key with a name of its own: "Enter", "Escape", "Backspace", "Tab", "Space", "Delete",
// "Insert", "Home", "End", "PageUp", "PageDown", "ArrowUp", "ArrowDown", "ArrowLeft",
// "ArrowRight", "Shift", "Control", "Alt", "AltGraph", "Super", "Meta", "CapsLock", "NumLock",
// "F1" … "F24", and other names for media and system keys.
struct NamedKey {
  std::string name;
  bool operator==(const NamedKey&) const = default;
};
// The character(s) a key gives under the current layout, Shift applied ("a", "A", "0").
struct CharacterKey {
  std::string text;
  bool operator==(const CharacterKey&) const = default;
};
// A key the layout gives no meaning, by its hardware scan code.
struct UnidentifiedKey {
  std::uint32_t code { 0 };
  bool operator==(const UnidentifiedKey&) const = default;
};
// A dead key of a composing layout, with the accent it stands for when known.
struct DeadKey {
  std::optional<char32_t> accent {};
  bool operator==(const DeadKey&) const = default;
};
using LogicalKey = std::variant<NamedKey, CharacterKey, UnidentifiedKey, DeadKey>;

// `Named(ArrowUp)`, `Character("a")`, `Unidentified(NativeKeyCode(38))`, `Dead(None)`.
[[nodiscard]] std::string debug(const LogicalKey& key);

enum class ElementState : std::uint8_t { Pressed, Released };

struct Modifiers {
  bool shift { false };
  bool ctrl { false };
  bool alt { false };
  bool logo { false };  // the Super / Windows / command key
  bool operator==(const Modifiers&) const = default;
};

struct KeyboardInput {
  LogicalKey logical_key;
  std::optional<std::string> text {};
  ElementState state { ElementState::Pressed };
  bool repeat { false };  // an automatic repeat of the window system
  bool operator==(const KeyboardInput&) const = default;
};

struct ModifiersChanged {
  Modifiers modifiers;
  bool operator==(const ModifiersChanged&) const = default;
};

// ---- Input method.
struct ImeEnabled {
  bool operator==(const ImeEnabled&) const = default;
};
struct ImePreedit {
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> cursor {};  // byte offsets into text
  bool operator==(const ImePreedit&) const = default;
};
struct ImeCommit {
  std::string text;
  bool operator==(const ImeCommit&) const = default;
};
struct ImeDisabled {
  bool operator==(const ImeDisabled&) const = default;
};
using ImeEvent = std::variant<ImeEnabled, ImePreedit, ImeCommit, ImeDisabled>;
struct Ime {
  ImeEvent event;
  bool operator==(const Ime&) const = default;
};

// ---- Pointer.
enum class MouseButtonKind : std::uint8_t { Left, Right, Middle, Back, Forward, Other };
struct MouseButton {
  MouseButtonKind kind { MouseButtonKind::Left };
  std::uint16_t other { 0 };  // the library's button number, for Other
  bool operator==(const MouseButton&) const = default;
};
struct MouseInput {
  MouseButton button;
  ElementState state { ElementState::Pressed };
  bool operator==(const MouseInput&) const = default;
};
struct CursorMoved {
  double x { 0 };
  double y { 0 };
  bool operator==(const CursorMoved&) const = default;
};
struct CursorEntered {
  bool operator==(const CursorEntered&) const = default;
};
struct CursorLeft {
  bool operator==(const CursorLeft&) const = default;
};

enum class TouchPhase : std::uint8_t { Started, Moved, Ended, Cancelled };

// Lines for a notched wheel, pixels for devices that report distances; positive y scrolls
// the content down (the wheel turned away from the user), positive x to the right.
enum class WheelUnit : std::uint8_t { Lines, Pixels };
struct MouseWheel {
  WheelUnit unit { WheelUnit::Lines };
  double x { 0 };
  double y { 0 };
  TouchPhase phase { TouchPhase::Moved };
  bool operator==(const MouseWheel&) const = default;
};
struct Touch {
  std::uint64_t id { 0 };
  TouchPhase phase { TouchPhase::Started };
  double x { 0 };
  double y { 0 };
  bool operator==(const Touch&) const = default;
};
// A pinch: the relative change of the fingers' distance since the last event.
struct PinchGesture {
  double delta { 0 };
  TouchPhase phase { TouchPhase::Moved };
  bool operator==(const PinchGesture&) const = default;
};
// A rotation in degrees, counter-clockwise positive.
struct RotationGesture {
  float delta { 0 };
  TouchPhase phase { TouchPhase::Moved };
  bool operator==(const RotationGesture&) const = default;
};

// ---- The window itself.
struct Resized {
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
  bool operator==(const Resized&) const = default;
};
struct ScaleFactorChanged {
  double scale { 1.0 };
  bool operator==(const ScaleFactorChanged&) const = default;
};
struct Moved {
  std::int32_t x { 0 };
  std::int32_t y { 0 };
  bool operator==(const Moved&) const = default;
};
struct Focused {
  bool focused { false };
  bool operator==(const Focused&) const = default;
};
struct Occluded {
  bool occluded { false };
  bool operator==(const Occluded&) const = default;
};
struct CloseRequested {
  bool operator==(const CloseRequested&) const = default;
};
struct Destroyed {
  bool operator==(const Destroyed&) const = default;
};
struct DroppedFile {
  std::filesystem::path path;
  bool operator==(const DroppedFile&) const = default;
};
struct RedrawRequested {
  bool operator==(const RedrawRequested&) const = default;
};

using WindowEvent = std::variant<Resized, ScaleFactorChanged, Moved, Focused, Occluded, CloseRequested, Destroyed,
                                 ModifiersChanged, KeyboardInput, Ime, CursorMoved, CursorEntered, CursorLeft,
                                 MouseInput, MouseWheel, Touch, PinchGesture, RotationGesture, DroppedFile,
                                 RedrawRequested>;

// ---- Pointer shapes.
enum class CursorIcon : std::uint8_t {
  Default, Pointer, Text, Crosshair, Move, Grab, Grabbing, NotAllowed, Copy, NoDrop, Wait, Progress, Help,
  ColResize, RowResize, EwResize, NsResize, NeswResize, NwseResize, ZoomIn, ZoomOut,
};
inline constexpr std::size_t CURSOR_ICON_COUNT = 21;

}  // namespace window
