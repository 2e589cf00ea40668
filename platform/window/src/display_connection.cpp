#include "display_connection.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fmt/format.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <utility>

namespace window {

namespace {

// The window's X connection, or null.
Display* x_display(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return info.info.x11.display;
}

// Xlib calls the I/O error handler first, then the exit handler, which ends the process unless it
// is replaced. The default I/O error handler ends it too, so both are replaced: the first says
// nothing and lets the exit handler run, which only marks the connection lost.
int on_io_error(Display*) { return 0; }
void on_connection_lost(Display*, void* lost) { static_cast<std::atomic<bool>*>(lost)->store(true); }

// Xlib's error handler is one for the whole process, and takes no value of the caller's: the
// connection whose refusals are values, where they go, and the handler that takes the others.
std::atomic<Display*> g_watched { nullptr };
std::atomic<ProtocolErrors*> g_refusals { nullptr };
std::atomic<XErrorHandler> g_before { nullptr };

// The refused request's name: a core request's from Xlib's own table, an extension's by its
// numbers (its name would have to be asked of the server, which a handler must not do).
std::string request_name(Display* display, const XErrorEvent& error) {
  if (error.request_code >= 128) return fmt::format("{}.{}", error.request_code, error.minor_code);
  const std::string code = std::to_string(error.request_code);
  char name[128] = {};
  XGetErrorDatabaseText(display, "XRequest", code.c_str(), code.c_str(), name, sizeof name);
  return name;
}

// Describes the refusal without a request of its own, as a handler must.
int on_protocol_error(Display* display, XErrorEvent* error) {
  ProtocolErrors* errors = g_refusals.load();
  if (display != g_watched.load() || errors == nullptr) {
    const XErrorHandler before = g_before.load();
    return before != nullptr ? before(display, error) : 0;
  }
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  errors->record(ProtocolError { error->error_code, error->resourceid, text, request_name(display, *error) });
  return 0;
}

// Whether the socket is a local one. A forwarded display's connection is a TCP one, whose send
// buffer the system grows by itself as the connection needs it; setting its size ends that, and
// may hold it below what the system would have grown it to.
bool is_local_socket(int socket) {
  sockaddr_storage address {};
  socklen_t size = sizeof address;
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
  return address.ss_family == AF_UNIX;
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
  grow_send_buffer(socket, frame + frame / 8);
}

int connection_socket(SDL_Window* window) {
  Display* display = x_display(window);
  return display == nullptr ? -1 : XConnectionNumber(display);
}

void report_connection_loss(SDL_Window* window, std::atomic<bool>& lost) {
  Display* display = x_display(window);
  if (display == nullptr) return;
  (void)XSetIOErrorHandler(&on_io_error);
  XSetIOErrorExitHandler(display, &on_connection_lost, &lost);
}

std::string ProtocolError::text() const {
  return fmt::format("{} in request {} on 0x{:x}", error, request, resource);
}

unsigned long x_window_of(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return 0;
  }
  return info.info.x11.window;
}

std::vector<ProtocolError> ProtocolErrors::take() {
  const std::lock_guard lock(mutex_);
  any_.store(false);
  return std::exchange(waiting_, {});
}

void ProtocolErrors::record(ProtocolError error) {
  const std::lock_guard lock(mutex_);
  if (waiting_.size() >= MOST_WAITING) return;
  waiting_.push_back(std::move(error));
  any_.store(true);
}

ProtocolErrors* report_protocol_errors(SDL_Window* window) {
  Display* display = x_display(window);
  if (display == nullptr) return nullptr;
  static ProtocolErrors errors;
  static std::once_flag once;
  std::call_once(once, [&] {
    g_refusals.store(&errors);
    g_watched.store(display);
    // The library's own handler, whose last word is Xlib's default one, keeps the refusals of
    // its other connections; the handlers it sets around calls that may be refused put this
    // one back after them.
    g_before.store(XSetErrorHandler(&on_protocol_error));
  });
  return &errors;
}

void settle_protocol_errors() {
  if (Display* display = g_watched.load()) XSync(display, False);
}

bool names_a_gone_window(const ProtocolError& error, unsigned long x_window) {
  return x_window != 0 && error.resource == x_window && (error.code == BadWindow || error.code == BadDrawable);
}

namespace {

// The drag messages that carry their source's window, interned once on the connection they
// come on (the messages come on the library's one connection).
struct DragAtoms {
  Display* display { nullptr };
  std::array<Atom, 4> names {};  // XdndEnter, XdndPosition, XdndLeave, XdndDrop
};

bool is_drag_message(const XClientMessageEvent& message) {
  static DragAtoms atoms;  // main thread only: the library's events are taken there
  if (atoms.display != message.display) {
    atoms.display = message.display;
    const char* names[] = { "XdndEnter", "XdndPosition", "XdndLeave", "XdndDrop" };
    for (std::size_t i = 0; i < atoms.names.size(); ++i) atoms.names[i] = XInternAtom(message.display, names[i], False);
  }
  return std::find(atoms.names.begin(), atoms.names.end(), message.message_type) != atoms.names.end();
}

}  // namespace

std::optional<WindowNamed> window_named_by(const void* event) {
  const auto* message = static_cast<const SDL_SysWMmsg*>(event);
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& x = message->msg.x11.event;
  switch (x.type) {
    case SelectionRequest: return WindowNamed { WindowRole::ClipboardRequester, x.xselectionrequest.requestor };
    case DestroyNotify: return WindowNamed { WindowRole::Destroyed, x.xdestroywindow.window };
    case ClientMessage:
      // Every drag message names its source in its first word.
      if (x.xclient.format == 32 && is_drag_message(x.xclient)) {
        return WindowNamed { WindowRole::DragSource, static_cast<unsigned long>(x.xclient.data.l[0]) };
      }
      return std::nullopt;
    default: return std::nullopt;
  }
}

void grow_send_buffer(int socket, std::int64_t bytes) {
  if (!is_local_socket(socket)) return;
  const int wanted = static_cast<int>(std::clamp<std::int64_t>(bytes, 0, 1 << 28));
  // The system reports twice what it was asked for; compare like with like.
  if (send_buffer(socket) / 2 >= wanted) return;
  // Asking for more than the system's limit yields that limit, which is the most there is.
  (void)::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &wanted, sizeof wanted);
}

}  // namespace window
