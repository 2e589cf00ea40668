// The display connection of the real layer as the event loop waits on it: another thread's wake
// ends a wait, and a display server that goes away is a value the wait hands over, not the end
// of the process.
#include "window/sdl.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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

TEST(ConnectionLoss, AWakeFromAnotherThreadEndsAWaitWithoutDeadline) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  auto backend = window::create_sdl_backend();
  ASSERT_TRUE(backend) << backend.error();
  auto id = (*backend)->create_window({ .title = "wake", .width = 200, .height = 100, .visible = false });
  ASSERT_TRUE(id) << id.error();
  std::vector<LoopEvent> out;
  ASSERT_TRUE((*backend)->wait(std::nullopt, true, out));
  std::thread waking([wake = (*backend)->waker()] {
    std::this_thread::sleep_for(50ms);  // lets the wait begin first; correct either way
    wake();
  });
  out.clear();
  EXPECT_TRUE((*backend)->wait(std::nullopt, false, out));
  waking.join();
}

// The server ends under a window: the next waits hand over one `DisplayLost` and nothing else,
// and the process goes on.
TEST(ConnectionLoss, ADisplayServerThatGoesAwayIsAValue) {
  OwnServer server;
  ASSERT_TRUE(server.ready()) << "no display server of the test's own could be started";
  auto backend = window::create_sdl_backend();
  ASSERT_TRUE(backend) << backend.error();
  auto id = (*backend)->create_window({ .title = "lost", .width = 200, .height = 100, .visible = true });
  ASSERT_TRUE(id) << id.error();
  std::vector<LoopEvent> out;
  ASSERT_TRUE((*backend)->wait(std::nullopt, true, out));
  server.end();
  // Another thread keeps waking the wait, as the game's tick does.
  std::atomic<bool> done { false };
  std::thread ticking([&, wake = (*backend)->waker()] {
    while (!done) {
      wake();
      std::this_thread::sleep_for(20ms);
    }
  });
  const auto until = std::chrono::steady_clock::now() + 30s;
  bool lost = false;
  while (!lost && std::chrono::steady_clock::now() < until) {
    out.clear();
    ASSERT_TRUE((*backend)->wait(std::chrono::steady_clock::now() + 100ms, false, out));
    lost = has_lost(out);
  }
  EXPECT_TRUE(lost) << "the wait never said the display was lost";
  out.clear();
  ASSERT_TRUE((*backend)->wait(std::nullopt, true, out));
  EXPECT_TRUE(has_lost(out)) << "a later wait forgot the loss";
  done = true;
  ticking.join();
}

}  // namespace
