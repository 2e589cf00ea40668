// The keyboard side of the main window's event handling that needs no application type:
// conversions from the window system's key and input-method events, the runtime's own key
// repeat and the key diagnostic (QUORVEL_DEBUG_KEY).
#pragma once

#include <quorvel_entrada/entrada.hpp>
#include <window/event_loop.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace quorvel_ui {

inline constexpr std::chrono::milliseconds REPEAT_FIRST_DELAY { 600 };
inline constexpr std::chrono::milliseconds REPEAT_INTERVAL { 40 };

[[nodiscard]] quorvel_entrada::Key tecla_de_ventana(const window::LogicalKey& key);
[[nodiscard]] quorvel_entrada::Modifiers modifiers_from(const window::Modifiers& m);
[[nodiscard]] quorvel_entrada::ImeEvent ime_from_window(const window::ImeEvent& e);
// Whether the key is a character whose first character is `c` (ASCII letters in any case).
[[nodiscard]] bool key_is_char(const quorvel_entrada::Key& key, char c);

// The runtime's own key repeat, armed by a press and delivered by the idle step.
struct KeyRepeat {
  window::Instant deadline {};
  window::KeyboardInput event;
};
struct RepeatState {
  std::optional<KeyRepeat> key_repeat {};
  bool key_repeat_primed { false };
  bool os_repeat_seen { false };
};

// The bookkeeping for one key event: a window-system repeat switches the own repeat off for
// good; a release of the held key disarms it; a press of an arrow, Backspace, Delete or a key
// with text (without Ctrl, Alt or logo) arms it 600 ms ahead, any other press disarms it.
void record_repeat(RepeatState& state, const window::KeyboardInput& ev, const quorvel_entrada::Modifiers& mods,
                          window::Instant now);

// What the idle step does with the repeat at `now`.
enum class RepeatStep : std::uint8_t { Nothing, Prime, Deliver };
[[nodiscard]] RepeatStep repeat_step(RepeatState& state, window::Instant now);

// The key event the application gets for a window-system one.
[[nodiscard]] quorvel_entrada::KeyEvent key_event_from(const window::KeyboardInput& ev,
                                                     const quorvel_entrada::Modifiers& mods);

// Writes the key diagnostic line when QUORVEL_DEBUG_KEY is on (read once).
void depurar_tecla(const window::KeyboardInput& ev, const quorvel_entrada::Modifiers& mods, bool masked);

// How the loop waits given the deadlines still pending (none: without a deadline).
[[nodiscard]] window::ControlFlow control_flow_for(bool poll, std::optional<window::Instant> first_deferred,
                                            std::optional<window::Instant> repeat,
                                            std::optional<window::Instant> second_deferred);

}  // namespace quorvel_ui
