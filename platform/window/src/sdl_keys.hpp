// Translation of the library's key symbols into logical keys, and of its input-method cursor.
#pragma once

#include "window/events.hpp"

#include <SDL.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace window::sdl {

// The logical key of a key press: the typed text when the press produced one (so Shift and
// the layout are applied), otherwise the key's name or its character, Shift and Caps Lock
// applied to letters.
[[nodiscard]] LogicalKey logical_key(const SDL_Keysym& keysym, const std::optional<std::string>& text);

[[nodiscard]] Modifiers modifiers_of(Uint16 mod);

// The byte range of the composition's cursor, which the library gives as `start` and `length`
// in characters of `text`; positions past the end clamp to it. Nothing for an empty text.
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> preedit_cursor(std::string_view text, int start,
                                                                                int length);

}  // namespace window::sdl
