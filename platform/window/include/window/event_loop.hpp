// The event loop the runtime runs on, over a window-system backend that a scripted fake can
// replace.
//
// One pass of the loop: wait as the control flow says (until the next event, until a
// deadline, or not at all), hand every ready event to the handler, let the handler drain
// what other threads posted (`user_wake`), serve the redraw requests gathered so far (one
// `RedrawRequested` per window however often it was asked for), then call `about_to_wait`,
// where the handler sets the control flow for the next wait. A redraw asked for while
// redraws are served is served in the next pass, which then does not sleep.
//
// Everything except `Backend::waker()`'s function runs on the thread that created the
// backend (the process's main thread for the real one).
#pragma once

#include "window/events.hpp"

#include <tl/expected.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace window {

using Instant = std::chrono::steady_clock::time_point;

struct WindowAttributes {
  std::string title;
  std::uint32_t width { 800 };   // inner size in logical pixels
  std::uint32_t height { 600 };
  bool visible { false };        // created hidden unless asked otherwise
  // The least inner size the user may resize it to, in logical pixels; 0 for no limit. The
  // window system is told, so its own resizing stops there too.
  std::uint32_t min_width { 0 };
  std::uint32_t min_height { 0 };
};

struct PhysicalSize {
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
  bool operator==(const PhysicalSize&) const = default;
};

// Where a window's content area lies on the screen.
struct ScreenPosition {
  std::int32_t x { 0 };
  std::int32_t y { 0 };
  bool operator==(const ScreenPosition&) const = default;
};

// What a backend hands the loop.
struct Resumed {};
struct Suspended {};
// Why the display is lost.
enum class DisplayLostCause : std::uint8_t {
  ConnectionBroke,      // the connection to it broke: its server ended, or it was cut
  MainWindowDestroyed,  // another client destroyed the application's main window
};
// The display is lost: no window can be relied on to be shown, drawn or destroyed any more, and
// none of the backend's windows will see another event. Only these two causes end a run; any
// other refusal of the window system is a `Refusal` and the application goes on.
struct DisplayLost {
  DisplayLostCause cause { DisplayLostCause::ConnectionBroke };
  std::string why;  // the cause in words, with the window system's own text where it gave one
};
// What became of an operation of the backend's that the window system refused because the
// other program's window it names is gone (or never was one). The operation is given up; the
// application and its windows go on.
enum class RefusalOutcome : std::uint8_t {
  ClipboardAnswerDropped,  // the answer to a program that asked for our clipboard and went away
  DragEnded,               // a drag from another program whose source window is gone
  RequestDropped,          // any other request the window system refused
};
struct Refusal {
  RefusalOutcome outcome { RefusalOutcome::RequestDropped };
  // The refused request's name ("X_ChangeProperty") and the error's: what makes two refusals
  // the same kind, so that the first of a kind can be said and its repeats not.
  std::string request;
  std::string error;
  // The whole refusal in words: "BadWindow (invalid Window parameter) in request X_SendEvent on
  // 0x600002".
  std::string text;
};
// The name of an outcome: "the clipboard answer is dropped".
[[nodiscard]] std::string_view outcome_text(RefusalOutcome outcome);
struct WindowEventFor {
  WindowId window { 0 };
  WindowEvent event;
};
using LoopEvent = std::variant<Resumed, Suspended, WindowEventFor, DisplayLost, Refusal>;

class Backend {
 public:
  virtual ~Backend() = default;

  // ---- Windows.
  [[nodiscard]] virtual tl::expected<WindowId, std::string> create_window(const WindowAttributes& attributes) = 0;
  virtual void destroy_window(WindowId id) = 0;
  virtual void set_visible(WindowId id, bool visible) = 0;
  virtual void set_ime_allowed(WindowId id, bool allowed) = 0;
  virtual void set_minimized(WindowId id, bool minimized) = 0;
  // Borderless full screen on the window's current monitor, or windowed.
  virtual void set_fullscreen(WindowId id, bool fullscreen) = 0;
  virtual void focus_window(WindowId id) = 0;
  virtual void set_cursor(WindowId id, CursorIcon icon) = 0;
  // Called right before a frame is presented to the window.
  virtual void pre_present_notify(WindowId id) = 0;
  [[nodiscard]] virtual PhysicalSize inner_size(WindowId id) const = 0;
  [[nodiscard]] virtual double scale_factor(WindowId id) const = 0;
  // The content area's top-left corner on the screen; none where the system does not say.
  [[nodiscard]] virtual std::optional<ScreenPosition> position(WindowId id) const {
    (void)id;
    return std::nullopt;
  }
  // The library's own window pointer, for making GPU surfaces; null where there is none.
  [[nodiscard]] virtual void* native_window(WindowId id) const = 0;
  // Stores plain text as the system clipboard's content; failures are dropped.
  virtual void set_clipboard_text(std::string_view text) = 0;

  // ---- The loop.
  [[nodiscard]] virtual Instant now() const = 0;
  // Waits for events: returns at once when `poll`, otherwise when something is ready, when
  // `deadline` (if any) has passed or when the waker was called. Appends what is ready now.
  // Fails with the library's text when it can no longer wait for events.
  [[nodiscard]] virtual tl::expected<void, std::string> wait(std::optional<Instant> deadline, bool poll,
                                                             std::vector<LoopEvent>& out) = 0;
  // Interrupts a wait from any thread.
  [[nodiscard]] virtual std::function<void()> waker() = 0;
  // True when the backend has nothing more to deliver and never will (a finished script).
  [[nodiscard]] virtual bool exhausted() const { return false; }
};

struct Wait {};
struct WaitUntil {
  Instant deadline;
};
struct Poll {};
using ControlFlow = std::variant<Wait, WaitUntil, Poll>;

class EventLoop;

class Handler {
 public:
  virtual ~Handler() = default;
  virtual void resumed(EventLoop& loop) = 0;
  virtual void suspended(EventLoop& loop) { (void)loop; }
  virtual void window_event(EventLoop& loop, WindowId window, const WindowEvent& event) = 0;
  // Once per pass, after the window events: take what other threads posted.
  virtual void user_wake(EventLoop& loop) = 0;
  // The display is gone (see `DisplayLost`): the last call the loop makes before it ends. A
  // handler must not touch its windows any more, nor let them be destroyed as they normally are
  // (on a broken connection that may never return): it ends the process itself.
  virtual void display_lost(EventLoop& loop, const DisplayLost& lost) {
    (void)loop;
    (void)lost;
  }
  // The window system refused an operation on another program's window (see `Refusal`); the
  // loop goes on.
  virtual void refused(EventLoop& loop, const Refusal& refusal) {
    (void)loop;
    (void)refusal;
  }
  virtual void about_to_wait(EventLoop& loop) = 0;
};

class EventLoop {
 public:
  explicit EventLoop(std::unique_ptr<Backend> backend);

  // Runs until `exit` is asked for or the backend is exhausted. The first pass resumes the
  // handler (desktop platforms resume once, at start). Fails with the backend's text when
  // waiting for events fails; the loop then ends at once.
  [[nodiscard]] tl::expected<void, std::string> run(Handler& handler);

  void exit() { exit_ = true; }
  [[nodiscard]] bool exiting() const { return exit_; }
  void request_redraw(WindowId id);
  // Whether the window system itself asked for a redraw of this window (its contents were
  // exposed or lost) since the last call; the call clears it.
  [[nodiscard]] bool take_exposed(WindowId id);
  void set_control_flow(ControlFlow flow) { control_ = flow; }
  [[nodiscard]] const ControlFlow& control_flow() const { return control_; }
  [[nodiscard]] Instant now() const { return backend_->now(); }
  [[nodiscard]] Backend& backend() { return *backend_; }
  [[nodiscard]] const Backend& backend() const { return *backend_; }

 private:
  std::unique_ptr<Backend> backend_;
  ControlFlow control_ { Wait {} };
  std::vector<WindowId> redraws_ {};
  std::vector<WindowId> serving_ {};
  std::vector<WindowId> exposed_ {};
  std::vector<LoopEvent> events_ {};
  bool exit_ { false };
};

}  // namespace window
