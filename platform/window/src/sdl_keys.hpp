// Translation of the library's key symbols into logical keys.
#pragma once

#include "window/events.hpp"

#include <SDL.h>

namespace window::sdl {

// The logical key of a key press: the typed text when the press produced one (so Shift and
// the layout are applied), otherwise the key's name or its character, Shift and Caps Lock
// applied to letters.
[[nodiscard]] LogicalKey logical_key(const SDL_Keysym& keysym, const std::optional<std::string>& text);

[[nodiscard]] Modifiers modifiers_of(Uint16 mod);

}  // namespace window::sdl
