/*
 * Presents frames to an SDL window and reads single pixels back through Xlib until they show the
 * expected colour. Both the pixel reader and the handle getter first ask SDL for the native window
 * and return nothing unless it runs on X11.
 */
#include "display/pixel.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hal_test {

// Reads one pixel of the window back from the display server.
std::optional<Rgb> window_pixel(SDL_Window* window, int x, int y) {
  SDL_SysWMinfo info;
  // SDL requires the caller to fill in the version before the query, which fails otherwise.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
  }
  XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) {
        return std::nullopt;
  }
  const unsigned long value = XGetPixel(image, 0, 0);
  // Shifts the mask down to bit 0 and the pixel by the same amount: with mask 0xFF0000, pixel
  // 0x123456 is shifted by 16 and gives 0x12. The zero test ends the loop for an empty mask, which
  // yields 0.
  auto channel = [&](unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<int>((value >> shift) & mask);
  };
  Rgb out { channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask) };
  XDestroyImage(image);
  return out;
}

std::vector<std::optional<Rgb>> present_until_seen(SDL_Window* window, const std::function<bool()>& present_frame,
                                                    const std::vector<Point>& points, Rgb expected,
                                                    std::chrono::milliseconds limit) {
  auto close = [](int a, int b) { return a - b <= 2 && b - a <= 2; };
  std::vector<std::optional<Rgb>> read(points.size());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The body runs before the deadline is checked, so even a zero limit presents and reads once.
  // Giving up in the first round leaves every entry empty.
  do {
    if (!present_frame()) break;
    SDL_PumpEvents();
    bool all = true;
    for (std::size_t i = 0; i < points.size(); ++i) {
      read[i] = window_pixel(window, points[i].x, points[i].y);
      all = all && read[i] && close(read[i]->r, expected.r) && close(read[i]->g, expected.g) &&
            close(read[i]->b, expected.b);
    }
    if (all) break;
    SDL_Delay(5);  // a poll interval, not a wait for the frame: the deadline bounds the wait
  } while (std::chrono::steady_clock::now() < deadline);
  return read;
}

std::optional<std::pair<gpu::RawDisplayHandle, gpu::RawWindowHandle>> handles_x11(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return std::make_pair(gpu::RawDisplayHandle { .kind = gpu::RawDisplayKind::Xlib, .display = info.info.x11.display },
                        gpu::RawWindowHandle { .kind = gpu::RawDisplayKind::Xlib, .window = info.info.x11.window });
}

}  // namespace hal_test
