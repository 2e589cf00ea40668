// Reads pixels of a window back from the display server (kept apart: Xlib's macros clash).
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "gpu/gpu.hpp"

namespace prueba {

struct Rgb {
  int r { 0 };
  int g { 0 };
  int b { 0 };
};

std::optional<Rgb> pixel_de_ventana(SDL_Window* window, int x, int y);

struct Punto {
  int x { 0 };
  int y { 0 };
};

// Presents a frame with `presentar` (false: give up) and reads the window back, again and again,
// until every point shows `expected` (within 2 per channel) or `limite` has passed: the display
// server may drop an image presented before it mapped the window, and a presented image may
// still be landing when it is first read. Returns the pixels last read, one per point.
std::vector<std::optional<Rgb>> presentar_hasta_ver(SDL_Window* window, const std::function<bool()>& presentar,
                                                    const std::vector<Punto>& puntos, Rgb expected,
                                                    std::chrono::milliseconds limite = std::chrono::seconds(20));

// The window's X display and window as raw handles.
std::optional<std::pair<gpu::RawDisplayHandle, gpu::RawWindowHandle>> handles_x11(SDL_Window* window);

}  // namespace prueba
