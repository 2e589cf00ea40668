// Reads pixels of a window back from the display server (kept apart: Xlib's macros clash).
#pragma once

#include <SDL.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "gpu/gpu.hpp"

namespace hal_test {

struct Rgb {
  int r { 0 };
  int g { 0 };
  int b { 0 };
};

std::optional<Rgb> window_pixel(SDL_Window* window, int x, int y);

struct Point {
  int x { 0 };
  int y { 0 };
};

// Presents a frame with `present_frame` (false: give up) and reads the window back, again and again,
// until every point shows `expected` (within 2 per channel) or `limit` has passed: the display
// server may drop an image presented before it mapped the window, and a presented image may
// still be landing when it is first read. Returns the pixels last read, one per point.
std::vector<std::optional<Rgb>> present_until_seen(SDL_Window* window, const std::function<bool()>& present_frame,
                                                    const std::vector<Point>& points, Rgb expected,
                                                    std::chrono::milliseconds limit = std::chrono::seconds(20));

// The window's X display and window as raw handles.
std::optional<std::pair<gpu::RawDisplayHandle, gpu::RawWindowHandle>> handles_x11(SDL_Window* window);

}  // namespace hal_test
