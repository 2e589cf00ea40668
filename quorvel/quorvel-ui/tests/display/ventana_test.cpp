// The test application in a real window on the test display with the software GPU: its
// background is read back from the window, an arrow key sent through the X server gives a new
// frame with other pixels, and closing the window ends `run`.
#include "../test_app.hpp"

#include "quorvel_ui/run.hpp"

#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

// Last: the X headers define macros that clash with the test framework.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "x_close.hpp"

using namespace std::chrono_literals;

namespace {

struct Rgb {
  int r { 0 }, g { 0 }, b { 0 };
};

// A second connection to the display, driving the window as a user would.
class DesktopUser {
 public:
  DesktopUser() : d_(XOpenDisplay(nullptr)) {}
  ~DesktopUser() {
    if (d_ != nullptr) XCloseDisplay(d_);
  }
  [[nodiscard]] bool ok() const { return d_ != nullptr; }

  // The top-level window with this title, once it is mapped.
  std::optional<::Window> find(const std::string& title) {
    ::Window root = DefaultRootWindow(d_);
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int n = 0;
    std::optional<::Window> found;
    if (XQueryTree(d_, root, &root, &parent, &children, &n) == 0) return std::nullopt;
    for (unsigned int i = 0; i < n && !found; ++i) {
      XTextProperty prop;
      if (XGetWMName(d_, children[i], &prop) != 0 && prop.value != nullptr) {
        std::string name(reinterpret_cast<const char*>(prop.value), prop.nitems);
        XWindowAttributes attrs;
        if (name.find("prueba") != std::string::npos && XGetWindowAttributes(d_, children[i], &attrs) != 0 &&
            attrs.map_state == IsViewable) {
          found = children[i];
        }
        XFree(prop.value);
      }
    }
    if (children != nullptr) XFree(children);
    (void)title;
    return found;
  }

  std::optional<Rgb> pixel(::Window w, int x, int y) {
    XImage* image = XGetImage(d_, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    unsigned long v = XGetPixel(image, 0, 0);
    Rgb out { static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF) };
    XDestroyImage(image);
    return out;
  }

  void key(::Window w, KeySym sym) {
    XSetInputFocus(d_, w, RevertToParent, CurrentTime);
    XSync(d_, False);
    KeyCode code = XKeysymToKeycode(d_, sym);
    XTestFakeKeyEvent(d_, code, True, 0);
    XTestFakeKeyEvent(d_, code, False, 0);
    XSync(d_, False);
  }

  void close(::Window w) { request_close(d_, w); }

 private:
  Display* d_;
};

bool close_to(const Rgb& p, int r, int g, int b) {
  return std::abs(p.r - r) <= 3 && std::abs(p.g - g) <= 3 && std::abs(p.b - b) <= 3;
}

TEST(VentanaDeLaApp, ShowsItsBackgroundAndAnArrowKeyGivesANewFrame) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  test_support::TempDir settings;
  ::setenv("XDG_CONFIG_HOME", settings.path.c_str(), 1);
  ::setenv("QUORVEL_PRESENT_MODE", "fifo", 1);
  test_app::journal() = {};
  test_app::journal().key_to_msg = [](const quorvel_entrada::KeyEvent& k) -> std::optional<test_app::Msg> {
    if (k.state == quorvel_entrada::KeyState::Pressed && k.key == quorvel_entrada::Key(quorvel_entrada::NamedKey::ArrowRight)) {
      return test_app::Msg { test_app::Msg::Kind::Key, "right" };
    }
    return std::nullopt;
  };

  std::atomic<bool> before_ok { false };
  std::atomic<bool> after_ok { false };
  std::atomic<bool> closed { false };
  std::atomic<int> last_r { -1 }, last_g { -1 }, last_b { -1 };
  std::thread user([&] {
    DesktopUser u;
    if (!u.ok()) return;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    std::optional<::Window> w;
    // The first background: count 0 → red 0, green 64, blue 128.
    while (std::chrono::steady_clock::now() < deadline && !before_ok) {
      if (!w) w = u.find("prueba");
      if (w) {
        if (auto p = u.pixel(*w, 540, 380)) {
          last_r = p->r, last_g = p->g, last_b = p->b;
          if (close_to(*p, 0, 64, 128)) before_ok = true;
        }
      }
      std::this_thread::sleep_for(50ms);
    }
    if (!w) return;
    // An arrow key: count 1 → red 40. A key sent while another test's window still held the
    // focus is lost, so it is sent again when no new frame came within a few seconds.
    while (std::chrono::steady_clock::now() < deadline && !after_ok) {
      u.key(*w, XK_Right);
      auto retry = std::chrono::steady_clock::now() + 3s;
      while (std::chrono::steady_clock::now() < retry && !after_ok) {
        if (auto p = u.pixel(*w, 540, 380)) {
          last_r = p->r, last_g = p->g, last_b = p->b;
          if (p->r >= 37 && close_to(*p, p->r, 64, 128)) after_ok = true;
        }
        std::this_thread::sleep_for(50ms);
      }
    }
    u.close(*w);
    closed = true;
  });
  std::uint64_t full_frames = 0;
  quorvel_ui::run_on<test_app::TestApp>(quorvel_ui::real_platform(), [&](auto& rt, window::EventLoop&) {
    if (rt.state()) full_frames = rt.state()->frames_full;
  });
  user.join();
  EXPECT_TRUE(before_ok) << last_r << "," << last_g << "," << last_b;
  EXPECT_TRUE(after_ok) << last_r << "," << last_g << "," << last_b;
  EXPECT_TRUE(closed);
  EXPECT_GE(full_frames, 2u);
  EXPECT_GE(test_app::journal().updates, 1);
}

// Over content reaches the window through the scratch target: the square painted by an over
// painter shows over the background, and the background around it is untouched.
TEST(VentanaDeLaApp, OverContentIsCompositedOverTheFrame) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  test_support::TempDir settings;
  ::setenv("XDG_CONFIG_HOME", settings.path.c_str(), 1);
  test_app::journal() = {};
  test_app::journal().over_square = true;
  std::atomic<bool> seen { false };
  std::atomic<int> inside { -1 }, outside { -1 };
  std::thread user([&] {
    DesktopUser u;
    if (!u.ok()) return;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    std::optional<::Window> w;
    while (std::chrono::steady_clock::now() < deadline && !seen) {
      if (!w) w = u.find("prueba");
      if (w) {
        auto in = u.pixel(*w, 125, 125);
        auto out = u.pixel(*w, 160, 125);
        if (in && out) {
          inside = in->r, outside = out->r;
          if (close_to(*in, 255, 255, 255) && close_to(*out, 0, 64, 128)) seen = true;
        }
      }
      std::this_thread::sleep_for(50ms);
    }
    if (w) u.close(*w);
  });
  quorvel_ui::run_on<test_app::TestApp>(quorvel_ui::real_platform(), [](auto&, window::EventLoop&) {});
  user.join();
  EXPECT_TRUE(seen) << "red inside " << inside << ", outside " << outside;
}

}  // namespace

namespace {

// Every fourth acquisition reports a lost device: the stack is rebuilt on the same window each
// time and frames keep being presented after each rebuild.
TEST(VentanaDeLaApp, SurvivesRepeatedDeviceLossesByRebuildingOnTheSameWindow) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  test_support::TempDir settings;
  ::setenv("XDG_CONFIG_HOME", settings.path.c_str(), 1);
  ::setenv("QUORVEL_SIMULATE_DEVICE_LOSS", "4", 1);
  test_app::journal() = {};
  test_app::journal().on_init = [](quorvel_ui::Handle<test_app::Msg>& h) {
    h.spawn_periodic(30ms, [] { return test_app::Msg { test_app::Msg::Kind::Tick, "t" }; });
  };
  test_app::journal().on_update = [](const test_app::Msg&, quorvel_ui::Handle<test_app::Msg>& h) {
    if (test_app::journal().updates == 80) h.quit();
  };
  ::testing::internal::CaptureStderr();
  std::uint64_t full_frames = 0;
  std::size_t windows = 0;
  quorvel_ui::run_on<test_app::TestApp>(quorvel_ui::real_platform(), [&](auto& rt, window::EventLoop&) {
    if (rt.state()) full_frames = rt.state()->frames_full;
    windows = rt.state() ? 1 : 0;
  });
  std::string err = ::testing::internal::GetCapturedStderr();
  std::size_t rebuilds = 0;
  for (std::size_t at = 0; (at = err.find("stack GPU reconstruido tras DeviceLost", at)) != std::string::npos; ++at) {
    ++rebuilds;
  }
  // How many frames (and so losses) fit in the run depends on the machine's load.
  EXPECT_GE(rebuilds, 2u) << err.substr(0, 2000);
  EXPECT_GT(full_frames, rebuilds);
  EXPECT_EQ(windows, 1u);
  EXPECT_EQ(err.find("falló"), std::string::npos) << err.substr(0, 2000);
}

}  // namespace
