/*
 * Turns window-level keyboard and IME events into the input types the UI works with, and keeps a
 * software key repeat for systems that send no repeats of their own. A key event goes through
 * record_repeat, which arms or cancels the timer in RepeatState; the loop then polls repeat_step,
 * and control_flow_for folds the repeat deadline into how long the loop may sleep. Once the system
 * is seen repeating, the timer stays out of the way. A diagnostic line per key can be switched on
 * from the environment.
 */
#include "quorvel_ui/eventloop/detail/keyboard.hpp"
#include "eventloop/keyboard_lines.hpp"

#include "quorvel_ui/timing.hpp"

#include <quorvel_hal/aviso.hpp>
#include <quorvel_hal/environment.hpp>

#include <fmt/format.h>

#include <array>
#include <utility>

namespace quorvel_ui {

using quorvel_entrada::Key;
using quorvel_entrada::NamedKey;

namespace {

struct NamedEntry {
  std::string_view name;
  NamedKey key;
};
// Names are compared exactly, case included. The row count is part of the type, so a new key means
// raising 32 as well.
constexpr std::array<NamedEntry, 32> NAMED = { {
    { "Enter", NamedKey::Enter },         { "Escape", NamedKey::Escape },     { "Backspace", NamedKey::Backspace },
    { "Tab", NamedKey::Tab },             { "Space", NamedKey::Space },       { "Delete", NamedKey::Delete },
    { "Insert", NamedKey::Insert },       { "Home", NamedKey::Home },         { "End", NamedKey::End },
    { "PageUp", NamedKey::PageUp },       { "PageDown", NamedKey::PageDown }, { "ArrowUp", NamedKey::ArrowUp },
    { "ArrowDown", NamedKey::ArrowDown }, { "ArrowLeft", NamedKey::ArrowLeft }, { "ArrowRight", NamedKey::ArrowRight },
    { "Shift", NamedKey::Shift },         { "Control", NamedKey::Control },   { "Alt", NamedKey::Alt },
    { "Meta", NamedKey::Meta },           { "CapsLock", NamedKey::CapsLock }, { "F1", NamedKey::F1 },
    { "F2", NamedKey::F2 },               { "F3", NamedKey::F3 },             { "F4", NamedKey::F4 },
    { "F5", NamedKey::F5 },               { "F6", NamedKey::F6 },             { "F7", NamedKey::F7 },
    { "F8", NamedKey::F8 },               { "F9", NamedKey::F9 },             { "F10", NamedKey::F10 },
    { "F11", NamedKey::F11 },             { "F12", NamedKey::F12 },
} };

bool same_logical_key(const window::LogicalKey& a, const window::LogicalKey& b) { return a == b; }

// Arrows, Backspace and Delete repeat under any modifiers. Other keys need text and no ctrl, alt
// or meta, so a held shortcut such as ctrl+s fires once; shift is left out of the test so that
// capitals repeat.
bool repeats(const window::KeyboardInput& ev, const quorvel_entrada::Modifiers& mods) {
  if (const auto* named = std::get_if<window::NamedKey>(&ev.logical_key)) {
    const std::string& n = named->name;
    if (n == "ArrowUp" || n == "ArrowDown" || n == "ArrowLeft" || n == "ArrowRight" || n == "Backspace" ||
        n == "Delete") {
      return true;
    }
  }
  return ev.text.has_value() && !mods.ctrl && !mods.alt && !mods.meta;
}

std::string debug_text(const std::optional<std::string>& text) {
  if (!text) return "None";
  return fmt::format("Some(\"{}\")", *text);
}

}  // namespace

Key tecla_de_ventana(const window::LogicalKey& key) {
  if (const auto* c = std::get_if<window::CharacterKey>(&key)) return quorvel_entrada::Character { c->text };
  if (const auto* named = std::get_if<window::NamedKey>(&key)) {
    for (const NamedEntry& e : NAMED) {
      if (e.name == named->name) return e.key;
    }
  }
  // A named key missing from the table still yields a key, so callers see the press but cannot
  // tell which key it was.
  return NamedKey::Other;
}

quorvel_entrada::Modifiers modifiers_from(const window::Modifiers& m) {
  return { .shift = m.shift, .ctrl = m.ctrl, .alt = m.alt, .meta = m.logo };
}

quorvel_entrada::ImeEvent ime_from_window(const window::ImeEvent& e) {
  namespace ime = quorvel_entrada::ime;
  if (std::holds_alternative<window::ImeEnabled>(e)) return ime::Enabled {};
  if (const auto* p = std::get_if<window::ImePreedit>(&e)) return ime::Preedit { p->text, p->cursor };
  if (const auto* c = std::get_if<window::ImeCommit>(&e)) return ime::Commit { c->text };
  // Whatever is not one of the three alternatives tested above ends up here as Disabled.
  return ime::Disabled {};
}

bool key_is_char(const Key& key, char c) {
  const auto* ch = std::get_if<quorvel_entrada::Character>(&key);
  if (ch == nullptr || ch->text.empty()) return false;
  // ASCII-only folding, independent of the locale.
  auto lower = [](char x) { return x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x; };
  char first = ch->text.front();
  // In UTF-8 such a byte belongs to a longer sequence, so comparing it alone with c would mean
  // nothing.
  if (static_cast<unsigned char>(first) >= 0x80) return false;  // not a one-byte character
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // Letters match in either case, so 'z' accepts both "z" and "Z"; other characters, such as '+',
  // must be equal.
  return letter ? lower(first) == lower(c) : first == c;
}

void record_repeat(RepeatState& state, const window::KeyboardInput& ev, const quorvel_entrada::Modifiers& mods,
                          window::Instant now) {
  if (ev.repeat) {
    // Nothing here sets this back to false: one system repeat turns the software timer off for as
    // long as this state lives, otherwise a held key would be delivered twice.
    state.os_repeat_seen = true;
    state.key_repeat.reset();
    return;
  }
  if (ev.state == window::ElementState::Released) {
    // Letting go of a different key leaves the timer alone: press a, then b, and releasing a keeps
    // b repeating.
    if (state.key_repeat && same_logical_key(state.key_repeat->event.logical_key, ev.logical_key)) {
      state.key_repeat.reset();
    }
    return;
  }
  if (state.os_repeat_seen) return;
  if (repeats(ev, mods)) {
    // A new press replaces the previous one, so one key repeats at a time. System repeats returned
    // earlier, so the stored event has its repeat flag false.
    state.key_repeat = KeyRepeat { now + REPEAT_FIRST_DELAY, ev };
    state.key_repeat_primed = false;
  } else {
    // A press that does not repeat also ends the repeat of the key held before it.
    state.key_repeat.reset();
  }
}

// Each repeat takes two calls. The first one past the deadline returns Prime and leaves the
// deadline as it is, so the next call is already due and returns Deliver.
RepeatStep repeat_step(RepeatState& state, window::Instant now) {
  if (state.os_repeat_seen || !state.key_repeat || now < state.key_repeat->deadline) return RepeatStep::Nothing;
  if (!state.key_repeat_primed) {
    state.key_repeat_primed = true;
    return RepeatStep::Prime;
  }
  state.key_repeat_primed = false;
  // Counted from now and not from the old deadline, so a loop that wakes late delivers one repeat
  // and not a burst to catch up.
  state.key_repeat->deadline = now + REPEAT_INTERVAL;
  return RepeatStep::Deliver;
}

quorvel_entrada::KeyEvent key_event_from(const window::KeyboardInput& ev, const quorvel_entrada::Modifiers& mods) {
  return quorvel_entrada::KeyEvent {
    .key = tecla_de_ventana(ev.logical_key),
    .text = ev.text,
    .modifiers = mods,
    .state = ev.state == window::ElementState::Pressed ? quorvel_entrada::KeyState::Pressed
                                                       : quorvel_entrada::KeyState::Released,
    .repeat = ev.repeat,
  };
}

std::string key_line(std::uint64_t epoch, const window::KeyboardInput& ev, const quorvel_entrada::Modifiers& m,
                        bool masked) {
  // Masking keeps the length: a five-byte text prints as <5 bytes>, and an absent one still prints
  // None.
  std::string text = masked ? (ev.text ? fmt::format("<{} bytes>", ev.text->size()) : "None") : debug_text(ev.text);
  std::string logical = window::debug(ev.logical_key);
  // A character key would reveal the typed text through its logical name, so it is hidden too;
  // named keys such as Enter stay readable.
  if (masked && std::holds_alternative<window::CharacterKey>(ev.logical_key)) logical = "Character(<oculto>)";
  return fmt::format(
      "quorvel-key: t={} state={} repeat={} logical={} text={} text_all_mods=None mods=Some(Modifiers {{ shift: {}, "
      "ctrl: {}, alt: {}, meta: {} }})",
      epoch, ev.state == window::ElementState::Pressed ? "Pressed" : "Released", ev.repeat ? "true" : "false", logical,
      text, m.shift, m.ctrl, m.alt, m.meta);
}

// An unset variable or exactly "0" means off; any other value means on.
bool key_probe_from(std::optional<std::string_view> raw) { return raw && *raw != "0"; }

void depurar_tecla(const window::KeyboardInput& ev, const quorvel_entrada::Modifiers& mods, bool masked) {
  // Read once, at the first key, so changing the variable later has no effect. The view passed on
  // points into a temporary string that lives until the end of this statement.
  static const bool on = key_probe_from(quorvel_hal::read_variable("QUORVEL_DEBUG_KEY"));
  if (on) quorvel_hal::aviso::write_line(key_line(epoch_ms(), ev, mods, masked));
}

// Polling wins over any deadline. Otherwise the loop sleeps until the earliest one present: with
// none, 30 and 20 it waits until 20, and with no deadline at all it waits for an event.
window::ControlFlow control_flow_for(bool poll, std::optional<window::Instant> first_deferred,
                              std::optional<window::Instant> repeat, std::optional<window::Instant> second_deferred) {
  if (poll) return window::Poll {};
  std::optional<window::Instant> earliest;
  for (const auto& d : { first_deferred, repeat, second_deferred }) {
    if (d && (!earliest || *d < *earliest)) earliest = d;
  }
  if (earliest) return window::WaitUntil { *earliest };
  return window::Wait {};
}

}  // namespace quorvel_ui
