// The window system's connection as the GPU's presents use it.
#pragma once

#include <atomic>
#include <cstdint>

struct SDL_Window;

namespace window {

// Lets the display connection of `window` take a whole frame of the window's display in one
// write, as far as the system allows: a software present sends every frame's pixels through
// that connection, and a send buffer smaller than a frame makes each present wait for the
// display server to read all but the last piece. Never shrinks the buffer; a connection that is
// not a local socket of the X window system is left alone.
void let_connection_take_a_frame(SDL_Window* window);

// Makes a break of the display connection of `window` a value: Xlib, which by default ends the
// process at once from inside whatever call met the break, returns from that call instead and
// sets `lost`; every later call on the connection returns at once, doing nothing. `lost` must
// outlive the connection. Once per connection; a connection that is not to an X server is left
// alone.
void report_connection_loss(SDL_Window* window, std::atomic<bool>& lost);

// The socket of the display connection of `window`, or -1 when it has none of the X window
// system's.
[[nodiscard]] int connection_socket(SDL_Window* window);

// Lets a local socket's send buffer hold `bytes` (up to 256 MiB), as far as the system allows.
// Never shrinks it; any other descriptor is left alone.
void grow_send_buffer(int socket, std::int64_t bytes);

}  // namespace window
