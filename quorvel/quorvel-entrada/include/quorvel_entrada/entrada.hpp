// The input vocabulary shared by the runtime, the widgets and applications: key and
// input-method events, the wheel policy and the navigation rule for rows of tabs.
//
// Plain data. The wheel policy is two process-wide one-byte atomics, read at every wheel
// event and written by whoever seeds the policy; the two bytes change one after the other.
#pragma once

#include <format/codec.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quorvel_entrada {

enum class NamedKey : std::uint8_t {
  Enter, Escape, Backspace, Tab, Space, Delete, Insert, Home, End, PageUp, PageDown,
  ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Shift, Control, Alt, Meta, CapsLock,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Other,
};
FORMAT_ENUM(NamedKey, Other)

// A key: the character(s) it gives under the current layout, or a named key.
struct Character {
  std::string text;
  FORMAT_FIELDS(text)
  bool operator==(const Character&) const = default;
};
using Key = std::variant<Character, NamedKey>;

enum class KeyState : std::uint8_t { Pressed, Released };
FORMAT_ENUM(KeyState, Released)

struct Modifiers {
  bool shift{false};
  bool ctrl{false};
  bool alt{false};
  bool meta{false};  // the logo or command key
  FORMAT_FIELDS(shift, ctrl, alt, meta)
  bool operator==(const Modifiers&) const = default;
};
// "Modifiers { shift: …, ctrl: …, alt: …, meta: … }", for diagnostics.
std::ostream& operator<<(std::ostream& out, const Modifiers& m);

struct KeyEvent {
  Key key;
  std::optional<std::string> text;
  Modifiers modifiers;
  KeyState state{KeyState::Pressed};
  bool repeat{false};
  FORMAT_FIELDS(key, text, modifiers, state, repeat)
  bool operator==(const KeyEvent&) const = default;
};

namespace ime {
struct Enabled {
  FORMAT_FIELDS()
  bool operator==(const Enabled&) const = default;
};
struct Preedit {
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> cursor;  // byte offsets into text
  FORMAT_FIELDS(text, cursor)
  bool operator==(const Preedit&) const = default;
};
struct Commit {
  std::string text;
  FORMAT_FIELDS(text)
  bool operator==(const Commit&) const = default;
};
struct Disabled {
  FORMAT_FIELDS()
  bool operator==(const Disabled&) const = default;
};
}  // namespace ime
using ImeEvent = std::variant<ime::Enabled, ime::Preedit, ime::Commit, ime::Disabled>;

// One wheel step; the runtime itself passes wheel amounts as two floats.
struct WheelDelta {
  float x{0};
  float y{0};
  bool pixels{false};  // true: pixel distances (touchpad), false: lines (mouse wheel)
  FORMAT_FIELDS(x, y, pixels)
  bool operator==(const WheelDelta&) const = default;
};

enum class FuenteRueda : std::uint8_t { Raton, Touchpad };
FORMAT_ENUM(FuenteRueda, Touchpad)

enum class SentidoRueda : std::uint8_t { Clasico = 0, Natural = 1 };
FORMAT_ENUM(SentidoRueda, Natural)

// Exact match, no trimming or case folding: "natural", "reverso", "invertido", "invertida" →
// Natural; "clasico", "clásico", "directo", "no-reverso", "no_reverso" → Clasico.
[[nodiscard]] std::optional<SentidoRueda> wheel_sense_from_word(std::string_view word);

struct PoliticaRueda {
  SentidoRueda raton{SentidoRueda::Clasico};
  SentidoRueda touchpad{SentidoRueda::Clasico};
  FORMAT_FIELDS(raton, touchpad)
  bool operator==(const PoliticaRueda&) const = default;
};

// The current policy; a stored byte other than 1 reads as classic.
[[nodiscard]] PoliticaRueda politica_rueda();
// Stores the mouse byte, then the touchpad byte.
void fijar_politica_rueda(SentidoRueda raton, SentidoRueda touchpad);

// Tab-row navigation requests: Ctrl+PageDown, Ctrl+PageUp, Ctrl+1…9, Ctrl+0, Ctrl+Tab, Ctrl+Shift+Tab.
namespace atajo {
struct Siguiente {};
struct Anterior {};
struct Indice {
  std::size_t i{0};
};
struct Ultimo {};
struct Tab {};
struct TabAtras {};
}  // namespace atajo
using AtajoDiente = std::variant<atajo::Siguiente, atajo::Anterior, atajo::Indice, atajo::Ultimo, atajo::Tab,
                                 atajo::TabAtras>;

// The item among `cantidad` that a request moves to from `actual`; none for no items and for
// the Tab requests (left to focus cycling).
[[nodiscard]] std::optional<std::size_t> destino_diente(const AtajoDiente& atajo, std::size_t actual,
                                                        std::size_t cantidad);

}  // namespace quorvel_entrada
