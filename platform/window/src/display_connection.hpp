// The window system's connection as the GPU's presents use it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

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

// A request the X server refused, as Xlib reports it to the program.
struct ProtocolError {
  unsigned char code { 0 };     // the error's code (BadWindow, BadDrawable, …)
  unsigned long resource { 0 };  // the resource the refused request named
  // The error, the request and the resource in words: "BadWindow (invalid Window parameter) in
  // request X_ChangeWindowAttributes on 0x200002".
  std::string text;
};

// The first request the X server refused on one connection (see `report_protocol_errors`). Set
// by whichever thread read the refusal from the connection, read by the backend's: safe from
// any thread.
class ProtocolErrors {
 public:
  [[nodiscard]] bool any() const { return any_.load(); }
  [[nodiscard]] std::optional<ProtocolError> first() const;
  // Keeps `error` when it is the first.
  void record(ProtocolError error);

 private:
  std::atomic<bool> any_ { false };
  mutable std::mutex mutex_;
  std::optional<ProtocolError> first_;
};

// Makes a request that the X server refuses on the display connection of `window` a value:
// Xlib's default handler writes the refusal and ends the process at once, from inside whatever
// call read it (a window destroyed by another client makes the next request on it such a
// refusal); instead it is recorded in the record returned, which lasts as long as the process
// (the connection may outlive its user), and the call returns. Refusals on other connections go
// to the handler that was there before. Once per process: a later call changes nothing and
// returns the same record. None for a connection that is not to an X server.
[[nodiscard]] const ProtocolErrors* report_protocol_errors(SDL_Window* window);

// Whether `error` says that the X server no longer has `window`: another client destroyed it.
[[nodiscard]] bool window_gone(const ProtocolError& error, SDL_Window* window);

// The socket of the display connection of `window`, or -1 when it has none of the X window
// system's.
[[nodiscard]] int connection_socket(SDL_Window* window);

// Lets a local socket's send buffer hold `bytes` (up to 256 MiB), as far as the system allows.
// Never shrinks it; any other descriptor is left alone.
void grow_send_buffer(int socket, std::int64_t bytes);

}  // namespace window
