/*
 * Turns SDL key symbols, modifier masks and input-method cursors into the window layer's own
 * values. A key press goes through a fixed order of sources: the name table, the typed text, the
 * key code read as a character, SDL's own key name, and last the bare scan code. Modifier bits
 * become four flags, and a cursor counted in characters becomes byte offsets. The functions keep
 * no state between calls, so they may be called in any order.
 */
#include "sdl_keys.hpp"

#include <unicode/utf8.hpp>

#include <algorithm>
#include <array>
#include <utility>

namespace window::sdl {
namespace {

struct Name {
  SDL_Keycode code;
  const char* name;
};

// Keys with a name of their own; keys not listed take the library's key name.
constexpr std::array NAMES = {
    Name { SDLK_RETURN, "Enter" },        Name { SDLK_KP_ENTER, "Enter" },      Name { SDLK_ESCAPE, "Escape" },
    Name { SDLK_BACKSPACE, "Backspace" }, Name { SDLK_TAB, "Tab" },             Name { SDLK_SPACE, "Space" },
    Name { SDLK_DELETE, "Delete" },       Name { SDLK_INSERT, "Insert" },       Name { SDLK_HOME, "Home" },
    Name { SDLK_END, "End" },             Name { SDLK_PAGEUP, "PageUp" },       Name { SDLK_PAGEDOWN, "PageDown" },
    Name { SDLK_UP, "ArrowUp" },          Name { SDLK_DOWN, "ArrowDown" },      Name { SDLK_LEFT, "ArrowLeft" },
    Name { SDLK_RIGHT, "ArrowRight" },    Name { SDLK_LSHIFT, "Shift" },        Name { SDLK_RSHIFT, "Shift" },
    Name { SDLK_LCTRL, "Control" },       Name { SDLK_RCTRL, "Control" },       Name { SDLK_LALT, "Alt" },
    Name { SDLK_RALT, "Alt" },            Name { SDLK_LGUI, "Super" },          Name { SDLK_RGUI, "Super" },
    Name { SDLK_CAPSLOCK, "CapsLock" },   Name { SDLK_NUMLOCKCLEAR, "NumLock" }, Name { SDLK_MODE, "AltGraph" },
    Name { SDLK_F1, "F1" },   Name { SDLK_F2, "F2" },   Name { SDLK_F3, "F3" },   Name { SDLK_F4, "F4" },
    Name { SDLK_F5, "F5" },   Name { SDLK_F6, "F6" },   Name { SDLK_F7, "F7" },   Name { SDLK_F8, "F8" },
    Name { SDLK_F9, "F9" },   Name { SDLK_F10, "F10" }, Name { SDLK_F11, "F11" }, Name { SDLK_F12, "F12" },
    Name { SDLK_F13, "F13" }, Name { SDLK_F14, "F14" }, Name { SDLK_F15, "F15" }, Name { SDLK_F16, "F16" },
    Name { SDLK_F17, "F17" }, Name { SDLK_F18, "F18" }, Name { SDLK_F19, "F19" }, Name { SDLK_F20, "F20" },
    Name { SDLK_F21, "F21" }, Name { SDLK_F22, "F22" }, Name { SDLK_F23, "F23" }, Name { SDLK_F24, "F24" },
    Name { SDLK_SCROLLLOCK, "ScrollLock" }, Name { SDLK_PRINTSCREEN, "PrintScreen" },
    Name { SDLK_PAUSE, "Pause" }, Name { SDLK_APPLICATION, "ContextMenu" },
    Name { SDLK_AUDIONEXT, "MediaTrackNext" }, Name { SDLK_AUDIOPREV, "MediaTrackPrevious" },
    Name { SDLK_AUDIOPLAY, "MediaPlayPause" }, Name { SDLK_AUDIOSTOP, "MediaStop" },
    Name { SDLK_AUDIOMUTE, "AudioVolumeMute" }, Name { SDLK_VOLUMEUP, "AudioVolumeUp" },
    Name { SDLK_VOLUMEDOWN, "AudioVolumeDown" },
};

}  // namespace

LogicalKey logical_key(const SDL_Keysym& keysym, const std::optional<std::string>& text) {
  // The table goes before the typed text, so Space stays the named key "Space" even when the press
  // also typed a blank. Left and right variants share a name, and so does the keypad's Enter.
  for (const Name& n : NAMES) {
    if (n.code == keysym.sym) return NamedKey { n.name };
  }
  if (text && !text->empty()) return CharacterKey { *text };
  // Control codes below 0x20 and 0x7F skip the character branch and go on to the library's name.
  SDL_Keycode sym = keysym.sym;
  // Key codes below the scan-code mask are the Unicode character the key gives unshifted.
  if (sym > 0 && (sym & SDLK_SCANCODE_MASK) == 0 && sym >= 0x20 && sym != 0x7F) {
    char32_t c = static_cast<char32_t>(sym);
    // Shift and Caps Lock cancel out: either alone gives 'A' for the A key, both together give
    // 'a'.
    bool upper = ((keysym.mod & KMOD_SHIFT) != 0) != ((keysym.mod & KMOD_CAPS) != 0);
    // Only ASCII letters change case; Shift with '1' still gives '1', as the layout's shifted
    // symbol is known only from the text.
    if (upper && c >= U'a' && c <= U'z') c = c - U'a' + U'A';
    std::string s;
    unicode::utf8::append(s, c);
    return CharacterKey { std::move(s) };
  }
  if (sym == SDLK_UNKNOWN) return UnidentifiedKey { static_cast<std::uint32_t>(keysym.scancode) };
  const char* name = SDL_GetKeyName(sym);
  // SDL returns an empty string for a key it has no name for, so the scan code identifies the key
  // instead.
  if (name == nullptr || *name == '\0') return UnidentifiedKey { static_cast<std::uint32_t>(keysym.scancode) };
  return NamedKey { name };
}

std::optional<std::pair<std::size_t, std::size_t>> preedit_cursor(std::string_view text, int start, int length) {
  if (text.empty()) return std::nullopt;
  // Negative values become 0 before the cast, which would otherwise turn -1 into a huge offset.
  const auto first = static_cast<std::size_t>(std::max(start, 0));
  const std::size_t last = first + static_cast<std::size_t>(std::max(length, 0));
  // For "añb" with start 1 and length 1, characters 1 to 2 give bytes 1 to 3, since "ñ" takes two
  // bytes.
  return std::pair { unicode::utf8::byte_of_char(text, first), unicode::utf8::byte_of_char(text, last) };
}

Modifiers modifiers_of(Uint16 mod) {
  // Each SDL mask covers the left and right key, so either one sets the flag.
  return Modifiers {
    .shift = (mod & KMOD_SHIFT) != 0,
    .ctrl = (mod & KMOD_CTRL) != 0,
    .alt = (mod & KMOD_ALT) != 0,
    .logo = (mod & KMOD_GUI) != 0,
  };
}

}  // namespace window::sdl
