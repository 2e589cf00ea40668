#include "display_connection.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>

namespace window {

namespace {

// The connection's socket, or -1.
int connection_socket(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11 ||
      info.info.x11.display == nullptr) {
    return -1;
  }
  return XConnectionNumber(info.info.x11.display);
}

int send_buffer(int socket) {
  int bytes = 0;
  socklen_t size = sizeof bytes;
  if (::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, &size) != 0) return 0;
  return bytes;
}

}  // namespace

void let_connection_take_a_frame(SDL_Window* window) {
  const int socket = connection_socket(window);
  if (socket < 0) return;
  SDL_Rect display {};
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window), 0), &display) != 0) return;
  // Four bytes a pixel, and room for the request's header and the socket's own bookkeeping.
  const std::int64_t frame = std::int64_t { std::max(display.w, 1) } * std::max(display.h, 1) * 4;
  const std::int64_t wanted64 = std::min<std::int64_t>(frame + frame / 8, 1 << 28);
  const int wanted = static_cast<int>(wanted64);
  // The system reports twice what it was asked for; compare like with like.
  if (send_buffer(socket) / 2 >= wanted) return;
  // Asking for more than the system's limit yields that limit, which is the most there is.
  (void)::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &wanted, sizeof wanted);
}

}  // namespace window
