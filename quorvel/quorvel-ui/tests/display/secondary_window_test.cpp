// A secondary window in a real window on the test display with the software GPU: it opens
// when asked, shows its own view (read back from the display), and closes when the application
// asks, when the user closes it, or when another client destroys it.
#include "../test_app.hpp"

#include "quorvel_ui/run.hpp"

#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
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

// Errors on the user's own connection are ignored (a window that goes while it is looked at
// answers BadWindow); those of the runtime's connection keep the runtime's handler.
std::atomic<Display*> g_user_display { nullptr };
XErrorHandler g_before_user = nullptr;
int ignore_the_users_errors(Display* d, XErrorEvent* e) {
  if (d == g_user_display.load()) return 0;
  return g_before_user != nullptr ? g_before_user(d, e) : 0;
}

// How the run left the windows.
struct LeftOpen {
  std::size_t secondaries { 99 };
  bool main_window { false };
};

// Runs the application, which opens the secondary window at its start, while `user` acts on
// the display from a thread and connection of its own; the run ends once `user` returns.
LeftOpen run_with_a_secondary_window(const std::function<void(Display*)>& user) {
  test_support::TempDir settings;
  ::setenv("XDG_CONFIG_HOME", settings.path.c_str(), 1);
  test_app::journal() = {};
  test_app::journal().on_init = [](quorvel_ui::Handle<test_app::Msg>& h) {
    std::lock_guard lock(g_mutex);
    g_sender = h.sender();
    (void)g_sender->send(quorvel_ui::user_event::OpenWindow { WINDOW_ID, TITLE, 240, 160 });
  };
  std::thread acting([&] {
    if (Display* d = XOpenDisplay(nullptr)) {
      g_user_display = d;
      g_before_user = XSetErrorHandler(&ignore_the_users_errors);
      user(d);
      XCloseDisplay(d);
    }
    post(quorvel_ui::user_event::Quit {});
  });
  LeftOpen left;
  quorvel_ui::run_on<AppWithWindow>(quorvel_ui::real_platform(), [&](auto& rt, window::EventLoop&) {
    left.secondaries = rt.secondaries().size();
    left.main_window = rt.state().has_value();
  });
  acting.join();
  std::lock_guard lock(g_mutex);
  g_sender.reset();
  return left;
}

// The window with this title once it shows the secondary view; none after 60 s.
std::optional<::Window> shown(Display* d, const char* title) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto w = find_window(d, title); w && green_at(d, *w, 120, 80)) return w;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

enum class Closing { ByTheApplication, ByTheUser };

// Opens the window, waits for its green view on the display, closes it one way and waits for
// it to go; the main window must still be running afterwards.
void open_show_and_close(Closing closing) {
  std::atomic<bool> was_shown { false };
  std::atomic<bool> closed { false };
  const LeftOpen left = run_with_a_secondary_window([&](Display* d) {
    const std::optional<::Window> w = shown(d, TITLE);
    was_shown = w.has_value();
    if (closing == Closing::ByTheApplication || !w) {
      post(quorvel_ui::user_event::CloseWindow { WINDOW_ID });
    } else {
      request_close(d, *w);
    }
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && !closed) {
      XSync(d, False);
      if (!find_window(d, TITLE)) closed = true;
      std::this_thread::sleep_for(50ms);
    }
  });
  EXPECT_TRUE(was_shown);
  EXPECT_TRUE(closed);
  EXPECT_EQ(left.secondaries, 0u);
  EXPECT_TRUE(left.main_window);  // closing the secondary window leaves the main one running
}

TEST(SecondaryWindow, OpensShowsItsOwnViewAndClosesWhenTheApplicationAsks) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  open_show_and_close(Closing::ByTheApplication);
}

TEST(SecondaryWindow, ClosesWhenTheUserClosesIt) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  open_show_and_close(Closing::ByTheUser);
}

// Another client destroys the secondary window: the runtime closes it as its close request
// would, so the same id opens a new window (an open one would only be focused), and the
// application goes on with its main window.
TEST(SecondaryWindow, ClosesWhenAnotherClientDestroysItAndTheApplicationGoesOn) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  constexpr const char* AGAIN = "prueba secundaria otra vez";
  std::atomic<bool> destroyed { false };
  std::atomic<bool> reopened { false };
  const LeftOpen left = run_with_a_secondary_window([&](Display* d) {
    const std::optional<::Window> w = shown(d, TITLE);
    if (!w) return;
    XDestroyWindow(d, *w);
    XSync(d, False);
    destroyed = true;
    // Asked again until the runtime has closed its record of the destroyed window.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!reopened && std::chrono::steady_clock::now() < deadline) {
      post(quorvel_ui::user_event::OpenWindow { WINDOW_ID, AGAIN, 240, 160 });
      const auto looked = std::chrono::steady_clock::now() + 2s;
      while (!reopened && std::chrono::steady_clock::now() < looked) {
        if (auto again = find_window(d, AGAIN); again && green_at(d, *again, 120, 80)) reopened = true;
        std::this_thread::sleep_for(50ms);
      }
    }
  });
  EXPECT_TRUE(destroyed) << "the secondary window was never shown";
  EXPECT_TRUE(reopened) << "the destroyed window's id never opened a new window";
  EXPECT_EQ(left.secondaries, 1u);  // the new one
  EXPECT_TRUE(left.main_window);
}

}  // namespace
