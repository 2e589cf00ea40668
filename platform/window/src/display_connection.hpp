// The window system's connection as the GPU's presents use it.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace window {

// Lets the display connection of `window` take a whole frame of the window's display in one
// write, as far as the system allows: a software present sends every frame's pixels through
// that connection, and a send buffer smaller than a frame makes each present wait for the
// display server to read all but the last piece. Never shrinks the buffer; a connection that is
// not a local socket of the X window system is left alone.
void let_connection_take_a_frame(SDL_Window* window);

// Lets a local socket's send buffer hold `bytes` (up to 256 MiB), as far as the system allows.
// Never shrinks it; any other descriptor is left alone.
void grow_send_buffer(int socket, std::int64_t bytes);

}  // namespace window
