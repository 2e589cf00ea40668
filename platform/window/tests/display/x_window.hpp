// The X11 connection and window beneath a window of the layer, for tests that ask the X server
// what the layer told it.
#pragma once

#include "window/event_loop.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

// Last: the X headers define macros (None, Bool) that clash with the test framework.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

struct XWindowOf {
  Display* display { nullptr };
  Window window { 0 };
};

// None when the window is not an X11 one.
inline std::optional<XWindowOf> x_window_of(const window::Backend& backend, window::WindowId id) {
  auto* sdl = static_cast<SDL_Window*>(backend.native_window(id));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (sdl == nullptr || SDL_GetWindowWMInfo(sdl, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return std::nullopt;
  }
  return XWindowOf { info.info.x11.display, info.info.x11.window };
}

// A test with a connection of its own to the display server, skipped where there is none.
class WithXDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_ != nullptr) XCloseDisplay(display_);
  }

  Display* display_ { nullptr };
};
