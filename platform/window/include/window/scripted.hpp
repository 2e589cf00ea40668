// A window-system backend that plays a script instead of talking to a display, for tests.
//
// The script is a list of steps: window events (for the n-th window created, so a test can
// address windows before they exist), resume and suspend, advances of the injected clock and
// calls of test code between passes. Consecutive event steps are delivered in one pass; an
// `Advance` or a `Pass` step ends the pass. The clock only moves through `Advance`: a wait with
// a deadline that the next advance would cross stops the clock at the deadline and returns,
// so timers fire at their exact instants. When the script is over the backend is exhausted and
// the loop ends, unless `idle_limit` lets it wait that long (in real time) for a wake from
// another thread first.
//
// Windows made during the run (secondary windows) take the next index, so a script addresses
// them before they exist; events for a window destroyed by then are dropped, as the real
// backend drops them. Everything the loop asks of windows is recorded for the test to read.
#pragma once

#include "window/event_loop.hpp"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace window {

class ScriptedBackend final : public Backend {
 public:
  struct Event {
    std::size_t window_index { 0 };  // 0: the first window created
    WindowEvent event;
  };
  struct Advance {
    std::chrono::nanoseconds by { 0 };
  };
  struct Pass {};  // ends the current pass (an empty one when nothing came before it)
  struct Call {
    std::function<void()> run;
  };
  struct Fail {
    std::string error;  // the wait fails with this text, as the library's would
  };
  using Step = std::variant<Event, Resumed, Suspended, Advance, Pass, Call, Fail, DisplayLost, Refusal>;

  struct WindowRecord {
    WindowAttributes attributes;
    PhysicalSize size {};
    bool visible { false };
    bool ime_allowed { false };
    bool minimized { false };
    bool fullscreen { false };
    bool destroyed { false };
    int focus_requests { 0 };
    int pre_present_notifications { 0 };
    std::optional<CursorIcon> cursor {};
    std::vector<CursorIcon> cursor_history {};
  };

  ScriptedBackend();

  // ---- Building the script (before or during the run, from the loop's thread).
  ScriptedBackend& then(Step step);
  ScriptedBackend& event(WindowEvent e, std::size_t window_index = 0) { return then(Event { window_index, std::move(e) }); }
  ScriptedBackend& advance(std::chrono::nanoseconds by) { return then(Advance { by }); }
  ScriptedBackend& pass() { return then(Pass {}); }
  ScriptedBackend& call(std::function<void()> f) { return then(Call { std::move(f) }); }
  ScriptedBackend& fail(std::string error) { return then(Fail { std::move(error) }); }
  // The display is lost: delivered after the events before it.
  ScriptedBackend& lose_display(DisplayLostCause cause, std::string why) {
    return then(DisplayLost { cause, std::move(why) });
  }
  // The window system refused an operation on another program's window.
  ScriptedBackend& refuse(Refusal refusal) { return then(std::move(refusal)); }
  // Moves the clock from a `call` step: time that passes while the loop is busy drawing
  // frames back to back, which an `Advance` (taken only when the loop would wait) never covers.
  void elapse(std::chrono::nanoseconds by) { now_ += by; }
  // Makes `create_window` fail with this text.
  void refuse_windows(std::string error) { refuse_ = std::move(error); }
  // Real time to wait for a wake once the script is over (0: end at once).
  void set_idle_limit(std::chrono::milliseconds limit) { idle_limit_ = limit; }

  // ---- What happened.
  [[nodiscard]] const std::vector<WindowRecord>& windows() const { return windows_; }
  [[nodiscard]] std::optional<WindowId> window_id(std::size_t index) const;
  [[nodiscard]] const std::vector<std::string>& clipboard() const { return clipboard_; }
  [[nodiscard]] std::size_t waits() const { return waits_; }
  [[nodiscard]] std::size_t polls() const { return polls_; }
  // The deadline of the last wait, none for a wait without one or a poll.
  [[nodiscard]] std::optional<Instant> last_deadline() const { return last_deadline_; }
  [[nodiscard]] Instant start() const { return start_; }

  // ---- Backend.
  tl::expected<WindowId, std::string> create_window(const WindowAttributes& attributes) override;
  void destroy_window(WindowId id) override;
  void set_visible(WindowId id, bool visible) override;
  void set_ime_allowed(WindowId id, bool allowed) override;
  void set_minimized(WindowId id, bool minimized) override;
  void set_fullscreen(WindowId id, bool fullscreen) override;
  void focus_window(WindowId id) override;
  void set_cursor(WindowId id, CursorIcon icon) override;
  void pre_present_notify(WindowId id) override;
  PhysicalSize inner_size(WindowId id) const override;
  double scale_factor(WindowId id) const override;
  void* native_window(WindowId id) const override;
  void set_clipboard_text(std::string_view text) override;
  Instant now() const override { return now_; }
  tl::expected<void, std::string> wait(std::optional<Instant> deadline, bool poll, std::vector<LoopEvent>& out) override;
  std::function<void()> waker() override;
  bool exhausted() const override { return exhausted_; }

 private:
  struct WakeState {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken { false };
  };
  WindowRecord* record(WindowId id);
  const WindowRecord* record(WindowId id) const;
  bool take_wake();

  std::deque<Step> script_ {};
  std::vector<WindowRecord> windows_ {};
  std::vector<std::string> clipboard_ {};
  std::optional<std::string> refuse_ {};
  std::shared_ptr<WakeState> wake_ { std::make_shared<WakeState>() };
  std::chrono::milliseconds idle_limit_ { 0 };
  Instant start_ {};
  Instant now_ {};
  std::optional<Instant> last_deadline_ {};
  std::size_t waits_ { 0 };
  std::size_t polls_ { 0 };
  bool exhausted_ { false };
};

}  // namespace window
