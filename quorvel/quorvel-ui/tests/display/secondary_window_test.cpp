// A secondary window in a real window on the test display with the software GPU: it opens
// when asked, shows its own view (read back from the display), and closes when the application
// asks or when the user closes it.
#include "../test_app.hpp"

#include "quorvel_ui/run.hpp"

#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

// Last: the X headers define macros that clash with the test framework.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "x_close.hpp"

using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t WINDOW_ID = 5;
constexpr const char* TITLE = "prueba secundaria";

// The main window shows the test application; the secondary one is plain green.
struct AppWithWindow : test_app::TestApp {
  static View view_window(const Model&, std::uint64_t) {
    quorvel_layout::LayoutStyle root;
    root.size = { layout::Dimension::percent(100), layout::Dimension::percent(100) };
    return View {}.style(root).background(vector::Color { 0.0f, 1.0f, 0.0f, 1.0f });
  }
};
static_assert(quorvel_ui::App<AppWithWindow>);

// The runtime's queue, taken by `init`, for the user's thread to post into.
std::mutex g_mutex;
std::optional<quorvel_ui::Handle<test_app::Msg>::Sender> g_sender;
void post(quorvel_ui::UserEvent<test_app::Msg> event) {
  std::lock_guard lock(g_mutex);
  if (g_sender) (void)g_sender->send(std::move(event));
}

// The viewable top-level window with exactly this title.
std::optional<::Window> find_window(Display* d, const std::string& title) {
  ::Window root = DefaultRootWindow(d);
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int n = 0;
  std::optional<::Window> found;
  if (XQueryTree(d, root, &root, &parent, &children, &n) == 0) return std::nullopt;
  for (unsigned int i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes attrs;
    if (XFetchName(d, children[i], &name) != 0 && name != nullptr) {
      if (title == name && XGetWindowAttributes(d, children[i], &attrs) != 0 && attrs.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

bool green_at(Display* d, ::Window w, int x, int y) {
  XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  unsigned long v = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  const long r = static_cast<long>((v >> 16) & 0xFF), g = static_cast<long>((v >> 8) & 0xFF),
             b = static_cast<long>(v & 0xFF);
  return r <= 3 && g >= 252 && b <= 3;
}

enum class Closing { ByTheApplication, ByTheUser };

// Opens the window, waits for its green view on the display, closes it one way and waits for
// it to go; the main window must still be running afterwards.
void open_show_and_close(Closing closing) {
  test_support::TempDir settings;
  ::setenv("XDG_CONFIG_HOME", settings.path.c_str(), 1);
  test_app::journal() = {};
  test_app::journal().on_init = [](quorvel_ui::Handle<test_app::Msg>& h) {
    std::lock_guard lock(g_mutex);
    g_sender = h.sender();
    (void)g_sender->send(quorvel_ui::user_event::OpenWindow { WINDOW_ID, TITLE, 240, 160 });
  };

  std::atomic<bool> shown { false };
  std::atomic<bool> closed { false };
  std::thread user([&] {
    // A window closed while it is being looked at answers BadWindow: ignored, not fatal.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
      post(quorvel_ui::user_event::Quit {});
      return;
    }
    auto deadline = std::chrono::steady_clock::now() + 60s;
    std::optional<::Window> w;
    while (std::chrono::steady_clock::now() < deadline && !shown) {
      w = find_window(d, TITLE);
      if (w && green_at(d, *w, 120, 80)) shown = true;
      std::this_thread::sleep_for(50ms);
    }
    if (closing == Closing::ByTheApplication || !w) {
      post(quorvel_ui::user_event::CloseWindow { WINDOW_ID });
    } else {
      request_close(d, *w);
    }
    while (std::chrono::steady_clock::now() < deadline && !closed) {
      XSync(d, False);
      if (!find_window(d, TITLE)) closed = true;
      std::this_thread::sleep_for(50ms);
    }
    XCloseDisplay(d);
    post(quorvel_ui::user_event::Quit {});
  });
  std::size_t left_open = 99;
  bool main_window = false;
  quorvel_ui::run_on<AppWithWindow>(quorvel_ui::real_platform(), [&](auto& rt, window::EventLoop&) {
    left_open = rt.secondaries().size();
    main_window = rt.state().has_value();
  });
  user.join();
  {
    std::lock_guard lock(g_mutex);
    g_sender.reset();
  }
  EXPECT_TRUE(shown);
  EXPECT_TRUE(closed);
  EXPECT_EQ(left_open, 0u);
  EXPECT_TRUE(main_window);  // closing the secondary window leaves the main one running
}

TEST(SecondaryWindow, OpensShowsItsOwnViewAndClosesWhenTheApplicationAsks) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  open_show_and_close(Closing::ByTheApplication);
}

TEST(SecondaryWindow, ClosesWhenTheUserClosesIt) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  open_show_and_close(Closing::ByTheUser);
}

}  // namespace
