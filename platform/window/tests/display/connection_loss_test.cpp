// The display connection of the real layer as the event loop waits on it: another thread's wake
// ends a wait, and a display server that goes away, or a window that another client destroys,
// is a value the wait hands over, not the end of the process.
#include "window/sdl.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "x_window.hpp"

namespace {

using namespace std::chrono_literals;
using window::LoopEvent;

// A display server of the test's own, on a display number it picks itself; DISPLAY names it
// while it lives.
class OwnServer {
 public:
  OwnServer() {
    int ends[2];
    if (::pipe(ends) != 0) return;
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
      ::close(ends[0]);
      if (::dup2(ends[1], 3) < 0) ::_exit(127);
      ::close_range(4, ~0U, 0);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ends[1]);
    std::string number;
    char c = 0;
    while (pid_ > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ends[0]);
    if (!number.empty()) ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ready_ = !number.empty();
  }
  ~OwnServer() { end(); }
  [[nodiscard]] bool ready() const { return ready_; }
  void end() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ { -1 };
  bool ready_ { false };
};

bool has_lost(const std::vector<LoopEvent>& events) {
  return events.size() == 1 && std::holds_alternative<window::DisplayLost>(events.front());
}

// How the display was lost, when the events say it was.
std::optional<window::DisplayLost> how_lost(const std::vector<LoopEvent>& events) {
  if (!has_lost(events)) return std::nullopt;
  return std::get<window::DisplayLost>(events.front());
}

// The real layer with one window, whose first events the window system gave are taken.
struct OneWindow {
  std::unique_ptr<window::Backend> backend;
  window::WindowId id { 0 };
};

::testing::AssertionResult open_window(OneWindow& w, const char* title, bool visible) {
  auto backend = window::create_sdl_backend();
  if (!backend) return ::testing::AssertionFailure() << backend.error();
  w.backend = std::move(*backend);
  auto id = w.backend->create_window({ .title = title, .width = 200, .height = 100, .visible = visible });
  if (!id) return ::testing::AssertionFailure() << id.error();
  w.id = *id;
  std::vector<LoopEvent> out;
  if (!w.backend->wait(std::nullopt, true, out)) return ::testing::AssertionFailure() << "the first wait failed";
  return ::testing::AssertionSuccess();
}

TEST(ConnectionLoss, AWakeFromAnotherThreadEndsAWaitWithoutDeadline) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  OneWindow w;
  ASSERT_TRUE(open_window(w, "wake", false));
  std::thread waking([wake = w.backend->waker()] {
    std::this_thread::sleep_for(50ms);  // lets the wait begin first; correct either way
    wake();
  });
  std::vector<LoopEvent> out;
  EXPECT_TRUE(w.backend->wait(std::nullopt, false, out));
  waking.join();
}

// The server ends under a window: the next waits hand over one `DisplayLost` and nothing else,
// and the process goes on.
TEST(ConnectionLoss, ADisplayServerThatGoesAwayIsAValue) {
  OwnServer server;
  ASSERT_TRUE(server.ready()) << "no display server of the test's own could be started";
  OneWindow w;
  ASSERT_TRUE(open_window(w, "lost", true));
  server.end();
  // Another thread keeps waking the wait, as the game's tick does.
  std::atomic<bool> done { false };
  std::thread ticking([&, wake = w.backend->waker()] {
    while (!done) {
      wake();
      std::this_thread::sleep_for(20ms);
    }
  });
  const auto until = std::chrono::steady_clock::now() + 30s;
  std::optional<window::DisplayLost> lost;
  std::vector<LoopEvent> out;
  while (!lost && std::chrono::steady_clock::now() < until) {
    out.clear();
    ASSERT_TRUE(w.backend->wait(std::chrono::steady_clock::now() + 100ms, false, out));
    lost = how_lost(out);
  }
  ASSERT_TRUE(lost) << "the wait never said the display was lost";
  EXPECT_EQ(lost->cause, window::DisplayLostCause::ConnectionBroke) << lost->why;
  out.clear();
  ASSERT_TRUE(w.backend->wait(std::nullopt, true, out));
  EXPECT_TRUE(has_lost(out)) << "a later wait forgot the loss";
  done = true;
  ticking.join();
}

// Another client destroys the main window, as a user's window killer may: the server tells, and
// refuses the next request on it (Xlib's own handler would end the process there), and the wait
// hands over one `DisplayLost` that says so, and nothing else.
TEST(ConnectionLoss, AWindowThatAnotherClientDestroysIsAValue) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  OneWindow w;
  ASSERT_TRUE(open_window(w, "destroyed", true));
  const auto own = x_window_of(*w.backend, w.id);
  ASSERT_TRUE(own) << "not an X11 window";
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XDestroyWindow(other, own->window);
  XSync(other, False);
  XCloseDisplay(other);
  // The program goes on using the window, as every frame does.
  const auto until = std::chrono::steady_clock::now() + 30s;
  std::optional<window::DisplayLost> lost;
  std::vector<LoopEvent> out;
  for (bool text = true; !lost && std::chrono::steady_clock::now() < until; text = !text) {
    w.backend->set_cursor(w.id, text ? window::CursorIcon::Text : window::CursorIcon::Default);
    out.clear();
    ASSERT_TRUE(w.backend->wait(std::chrono::steady_clock::now() + 100ms, false, out));
    lost = how_lost(out);
  }
  ASSERT_TRUE(lost) << "the wait never said the window was lost";
  EXPECT_EQ(lost->cause, window::DisplayLostCause::MainWindowDestroyed) << lost->why;
  EXPECT_EQ(lost->why.rfind("another X client destroyed the window", 0), 0u) << lost->why;
  out.clear();
  ASSERT_TRUE(w.backend->wait(std::nullopt, true, out));
  EXPECT_TRUE(has_lost(out)) << "a later wait forgot the loss";
}

}  // namespace
