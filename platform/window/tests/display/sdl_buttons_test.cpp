// Mouse presses sent through the X server reach the real layer, also one that the layer reads in
// the same batch as a focus change (a busy program reads its events late, so whatever happened
// since its last read comes in at once).
#include "window/event_loop.hpp"
#include "window/sdl.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

// Last: the X headers define macros (None, Bool) that clash with the test framework.
#include "x_window.hpp"

#include <X11/extensions/XTest.h>

using namespace window;
using namespace std::chrono_literals;

namespace {

// Polls `done` until it holds or the deadline passes.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(5ms);  // polling interval
  }
  return true;
}

// Whether the connection's queue (after reading what the server has sent) holds an event of
// this type for the window; nothing is taken out of the queue.
bool queued(Display* d, Window w, int type) {
  struct Wanted {
    Window window;
    int type;
    bool seen;
  } wanted { w, type, false };
  XEvent unused;
  (void)XCheckIfEvent(
      d, &unused,
      [](Display*, XEvent* e, XPointer arg) -> int {
        auto* want = reinterpret_cast<Wanted*>(arg);
        if (e->type == want->type && e->xany.window == want->window) want->seen = true;
        return 0;  // never taken
      },
      reinterpret_cast<XPointer>(&wanted));
  return wanted.seen;
}

class SdlButtons : public WithXDisplay {
 protected:
  // Takes what the layer has ready now.
  std::vector<WindowEvent> take(Backend& b) {
    std::vector<LoopEvent> out;
    (void)b.wait(std::nullopt, true, out);
    std::vector<WindowEvent> events;
    for (auto& e : out) {
      if (auto* w = std::get_if<WindowEventFor>(&e)) events.push_back(std::move(w->event));
    }
    return events;
  }
};

bool has_focus_event(const std::vector<WindowEvent>& events, bool focused) {
  for (const auto& e : events) {
    if (const auto* f = std::get_if<Focused>(&e); f && f->focused == focused) return true;
  }
  return false;
}

TEST_F(SdlButtons, APressReadInOneBatchWithAFocusChangeIsNotDropped) {
  auto backend = create_sdl_backend();
  ASSERT_TRUE(backend.has_value()) << backend.error();
  Backend& b = **backend;
  auto id = b.create_window({ .title = "buttons", .width = 200, .height = 100, .visible = true });
  ASSERT_TRUE(id.has_value()) << id.error();
  const auto x = x_window_of(b, *id);
  ASSERT_TRUE(x) << "not an X11 window";
  ASSERT_TRUE(wait_for([&] {
    (void)take(b);
    XWindowAttributes a {};
    return XGetWindowAttributes(display_, x->window, &a) && a.map_state == IsViewable;
  })) << "the window was never mapped";

  // The pointer over the window, and the focus on it and then somewhere else, as the layer
  // sees it.
  auto* sdl = static_cast<SDL_Window*>(b.native_window(*id));
  XWarpPointer(display_, 0, x->window, 0, 0, 0, 0, 50, 50);
  XSetInputFocus(display_, x->window, RevertToParent, CurrentTime);
  XSync(display_, False);
  ASSERT_TRUE(wait_for([&] {
    (void)take(b);
    return SDL_GetKeyboardFocus() == sdl;
  })) << "the window never took the focus";
  XSetInputFocus(display_, DefaultRootWindow(display_), RevertToParent, CurrentTime);
  XSync(display_, False);
  ASSERT_TRUE(wait_for([&] {
    (void)take(b);
    return SDL_GetKeyboardFocus() == nullptr;
  })) << "the window never lost the focus";

  // The focus comes back and a click follows; the layer reads them only once they are all there,
  // in one batch.
  XSetInputFocus(display_, x->window, RevertToParent, CurrentTime);
  XTestFakeButtonEvent(display_, 1, True, 0);
  XTestFakeButtonEvent(display_, 1, False, 0);
  XSync(display_, False);
  ASSERT_TRUE(wait_for([&] { return queued(x->display, x->window, ButtonRelease); }))
      << "the click never reached the layer's connection";
  const std::vector<WindowEvent> batch = take(b);
  EXPECT_TRUE(has_focus_event(batch, true));
  int presses = 0;
  int releases = 0;
  for (const auto& e : batch) {
    if (const auto* m = std::get_if<MouseInput>(&e); m && m->button.kind == MouseButtonKind::Left) {
      ++(m->state == ElementState::Pressed ? presses : releases);
    }
  }
  EXPECT_EQ(presses, 1) << "the press that came right behind the focus was dropped";
  EXPECT_EQ(releases, 1);
}

}  // namespace
