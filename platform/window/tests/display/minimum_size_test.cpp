// A window's least size reaches the window system, which stops the user's resizing there, and
// the library keeps the program's own resizing above it too.
#include "window/sdl.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "x_window.hpp"  // last: the X headers' macros clash with the test framework

#include <X11/Xutil.h>

namespace {

TEST(MinimumSize, ReachesTheWindowSystemAndHoldsForResizes) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  auto backend = window::create_sdl_backend();
  ASSERT_TRUE(backend) << backend.error();
  struct Case {
    std::uint32_t min_width, min_height;  // asked for
    long hint_width, hint_height;         // what the window system is told; 0: no limit
  };
  for (const Case c : {Case{400, 300, 400, 300}, Case{500, 0, 500, 1}, Case{0, 0, 0, 0}}) {
    auto id = (*backend)->create_window(
        {.title = "least", .width = 640, .height = 480, .visible = false, .min_width = c.min_width, .min_height = c.min_height});
    ASSERT_TRUE(id) << id.error();
    const auto x = x_window_of(**backend, *id);
    ASSERT_TRUE(x) << "not an X11 window";
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(x->display, x->window, &hints, &supplied), 0);
    if (c.hint_width == 0) {
      EXPECT_TRUE((hints.flags & PMinSize) == 0 || (hints.min_width <= 1 && hints.min_height <= 1))
          << hints.min_width << "x" << hints.min_height;
    } else {
      ASSERT_NE(hints.flags & PMinSize, 0) << "no least size told for " << c.min_width << "x" << c.min_height;
      EXPECT_EQ(hints.min_width, c.hint_width);
      EXPECT_EQ(hints.min_height, c.hint_height);
      // A resize below the least stops at it.
      auto* sdl = static_cast<SDL_Window*>((*backend)->native_window(*id));
      SDL_SetWindowSize(sdl, 100, 100);
      int w = 0;
      int h = 0;
      SDL_GetWindowSize(sdl, &w, &h);
      EXPECT_EQ(w, static_cast<int>(c.hint_width));
      EXPECT_EQ(h, std::max(100, static_cast<int>(c.hint_height)));
    }
    (*backend)->destroy_window(*id);
  }
}

}  // namespace
