// A window's display connection takes a whole frame of its display in one write, as far as the
// system's limit on a socket's send buffer allows.
#include "window/sdl.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "x_window.hpp"  // last: the X headers' macros clash with the test framework

namespace {

// The system's limit on what a program may ask for, in bytes; none when it cannot be read.
std::int64_t send_buffer_limit() {
  std::ifstream in("/proc/sys/net/core/wmem_max");
  std::int64_t limit = 0;
  return in >> limit ? limit : 0;
}

TEST(DisplayConnection, HoldsAWholeFrameOfTheDisplayWhereTheSystemAllows) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display server";
  auto backend = window::create_sdl_backend();
  ASSERT_TRUE(backend) << backend.error();
  auto id = (*backend)->create_window({ .title = "connection", .width = 320, .height = 200, .visible = false });
  ASSERT_TRUE(id) << id.error();
  const auto x = x_window_of(**backend, *id);
  ASSERT_TRUE(x) << "not an X11 window";
  SDL_Rect display {};
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);

  int reported = 0;
  socklen_t size = sizeof reported;
  ASSERT_EQ(::getsockopt(XConnectionNumber(x->display), SOL_SOCKET, SO_SNDBUF, &reported, &size), 0);
  const std::int64_t frame = std::int64_t { display.w } * display.h * 4;
  const std::int64_t limit = send_buffer_limit();
  if (limit == 0) GTEST_SKIP() << "the system's limit cannot be read";
  // The system reports twice the bytes it grants a send buffer.
  EXPECT_GE(reported / 2, std::min(frame, limit)) << "display " << display.w << "x" << display.h << ", limit " << limit;
}

}  // namespace
