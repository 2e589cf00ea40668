// The window system's connection as the GPU's presents use it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
  unsigned char code { 0 };      // the error's code (BadWindow, BadDrawable, …)
  unsigned long resource { 0 };  // the resource the refused request named
  std::string error;             // the error in words: "BadWindow (invalid Window parameter)"
  std::string request;           // the refused request's name: "X_ChangeProperty"

  // The error, the request and the resource in words: "BadWindow (invalid Window parameter) in
  // request X_ChangeWindowAttributes on 0x200002".
  [[nodiscard]] std::string text() const;
};

// The requests the X server refused on one connection (see `report_protocol_errors`), waiting
// to be taken. Recorded by whichever thread read the refusal from the connection, taken by the
// backend's: safe from any thread.
class ProtocolErrors {
 public:
  // Refusals beyond this many waiting are dropped: a connection that is refused without end is
  // seen by the first ones.
  static constexpr std::size_t MOST_WAITING = 256;

  [[nodiscard]] bool any() const { return any_.load(); }
  // Takes what waits, in the order the server refused it.
  [[nodiscard]] std::vector<ProtocolError> take();
  void record(ProtocolError error);

 private:
  std::atomic<bool> any_ { false };
  mutable std::mutex mutex_;
  std::vector<ProtocolError> waiting_;
};

// Makes a request that the X server refuses on the display connection of `window` a value:
// Xlib's default handler writes the refusal and ends the process at once, from inside whatever
// call read it (a window destroyed by another client makes the next request on it such a
// refusal, and so does the library's answer to another client whose window is gone); instead it
// is recorded in the record returned, which lasts as long as the process (the connection may
// outlive its user), and the call returns. Refusals on other connections go to the handler that
// was there before. Once per process: a later call changes nothing and returns the same record.
// None for a connection that is not to an X server.
[[nodiscard]] ProtocolErrors* report_protocol_errors(SDL_Window* window);

// Reads every refusal of requests sent so far on the connection whose refusals are values, so
// that none is left for the handler the library puts back when it closes the connection (Xlib's
// default one, which ends the process). Does nothing before `report_protocol_errors`.
void settle_protocol_errors();

// Whether `error` says that the X server has no window `x_window` (any more).
[[nodiscard]] bool names_a_gone_window(const ProtocolError& error, unsigned long x_window);

// The X window beneath `window`, or 0 when it is not one of the X window system's.
[[nodiscard]] unsigned long x_window_of(SDL_Window* window);

// What one event the X server sent says about windows that the library's answers to it, or its
// own window, will name. The library answers a clipboard request and a drag message itself,
// right after it took the event, with requests on the other program's window.
enum class WindowRole : std::uint8_t {
  ClipboardRequester,  // a program that asked for our clipboard: the answer goes to its window
  DragSource,          // the program a drag over our window comes from
  Destroyed,           // a window of ours that the server destroyed (ours or another client's doing)
};
struct WindowNamed {
  WindowRole role { WindowRole::ClipboardRequester };
  unsigned long window { 0 };
};
// `event` is the library's window-system message (an `SDL_SysWMmsg`); none when it names no
// such window.
[[nodiscard]] std::optional<WindowNamed> window_named_by(const void* event);

// The socket of the display connection of `window`, or -1 when it has none of the X window
// system's.
[[nodiscard]] int connection_socket(SDL_Window* window);

// Lets a local socket's send buffer hold `bytes` (up to 256 MiB), as far as the system allows.
// Never shrinks it; any other descriptor is left alone.
void grow_send_buffer(int socket, std::int64_t bytes);

}  // namespace window
