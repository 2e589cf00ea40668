// Reads pixels of a window back from the display server (kept apart: Xlib's macros clash).
#pragma once

#include <SDL.h>

#include <optional>
#include <utility>

#include "gpu/gpu.hpp"

namespace prueba {

struct Rgb {
  int r { 0 };
  int g { 0 };
  int b { 0 };
};

std::optional<Rgb> pixel_de_ventana(SDL_Window* window, int x, int y);

// The window's X display and window as raw handles.
std::optional<std::pair<gpu::RawDisplayHandle, gpu::RawWindowHandle>> handles_x11(SDL_Window* window);

}  // namespace prueba
