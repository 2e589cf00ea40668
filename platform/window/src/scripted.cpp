/*
 * Plays a queue of prepared steps as if a window system had produced them, on a clock that `wait`
 * moves forward without sleeping. `then` appends steps, and `wait` takes them from the front,
 * turning them into events, clock movement, an error or a call. The window methods record what was
 * asked of them, and a destroyed window is marked rather than erased, so ids stay tied to indices.
 * The wake flag is shared with other threads under its own mutex.
 */
#include "window/scripted.hpp"

namespace window {

namespace {
// Window ids of the script start here, so a test can tell them from indices.
constexpr WindowId FIRST_ID = 101;
}  // namespace

ScriptedBackend::ScriptedBackend() : start_(std::chrono::steady_clock::now()), now_(start_) {}

ScriptedBackend& ScriptedBackend::then(Step step) {
  script_.push_back(std::move(step));
  exhausted_ = false;
  return *this;
}

std::optional<WindowId> ScriptedBackend::window_id(std::size_t index) const {
  if (index >= windows_.size()) return std::nullopt;
  return FIRST_ID + index;
}

ScriptedBackend::WindowRecord* ScriptedBackend::record(WindowId id) {
  // With two windows, 101 and 102 are found and 103 gives null. A destroyed window gives null too,
  // so the setters ignore it.
  if (id < FIRST_ID || id - FIRST_ID >= windows_.size()) return nullptr;
  WindowRecord* r = &windows_[id - FIRST_ID];
  return r->destroyed ? nullptr : r;
}
const ScriptedBackend::WindowRecord* ScriptedBackend::record(WindowId id) const {
  return const_cast<ScriptedBackend*>(this)->record(id);
}

tl::expected<WindowId, std::string> ScriptedBackend::create_window(const WindowAttributes& attributes) {
  // The refusal is copied, not used up: later calls fail as well while it is set.
  if (refuse_) return tl::unexpected(*refuse_);
  WindowRecord r;
  r.attributes = attributes;
  r.size = { attributes.width, attributes.height };  // scale 1
  r.visible = attributes.visible;
  windows_.push_back(std::move(r));
  return FIRST_ID + windows_.size() - 1;
}

void ScriptedBackend::destroy_window(WindowId id) {
  if (WindowRecord* r = record(id)) r->destroyed = true;
}
void ScriptedBackend::set_visible(WindowId id, bool visible) {
  if (WindowRecord* r = record(id)) r->visible = visible;
}
void ScriptedBackend::set_ime_allowed(WindowId id, bool allowed) {
  if (WindowRecord* r = record(id)) r->ime_allowed = allowed;
}
void ScriptedBackend::set_minimized(WindowId id, bool minimized) {
  if (WindowRecord* r = record(id)) r->minimized = minimized;
}
void ScriptedBackend::set_fullscreen(WindowId id, bool fullscreen) {
  if (WindowRecord* r = record(id)) r->fullscreen = fullscreen;
}
void ScriptedBackend::focus_window(WindowId id) {
  if (WindowRecord* r = record(id)) ++r->focus_requests;
}
void ScriptedBackend::set_cursor(WindowId id, CursorIcon icon) {
  if (WindowRecord* r = record(id)) {
    r->cursor = icon;
    r->cursor_history.push_back(icon);
  }
}
void ScriptedBackend::pre_present_notify(WindowId id) {
  if (WindowRecord* r = record(id)) ++r->pre_present_notifications;
}
PhysicalSize ScriptedBackend::inner_size(WindowId id) const {
  const WindowRecord* r = record(id);
  return r ? r->size : PhysicalSize {};
}
double ScriptedBackend::scale_factor(WindowId) const { return 1.0; }
void* ScriptedBackend::native_window(WindowId) const { return nullptr; }
void ScriptedBackend::set_clipboard_text(std::string_view text) { clipboard_.emplace_back(text); }

bool ScriptedBackend::take_wake() {
  std::lock_guard lock(wake_->mutex);
  bool woken = wake_->woken;
  // Read and cleared under one lock, so a wake arriving in between is not lost. Several wakes
  // before this count as one.
  wake_->woken = false;
  return woken;
}

std::function<void()> ScriptedBackend::waker() {
  // Captures the wake state rather than the backend, so calling it does not go through `this`.
  return [state = wake_] {
    {
      std::lock_guard lock(state->mutex);
      state->woken = true;
    }
    state->cv.notify_all();
  };
}

tl::expected<void, std::string> ScriptedBackend::wait(std::optional<Instant> deadline, bool poll,
                                                      std::vector<LoopEvent>& out) {
  poll ? ++polls_ : ++waits_;
  last_deadline_ = poll ? std::nullopt : deadline;
  if (take_wake()) return {};  // the loop looks at its user queue next
  while (!script_.empty()) {
    Step& step = script_.front();
    if (auto* advance = std::get_if<Advance>(&step)) {
      // The step stays at the front, so repeated polls do not get past it.
      if (!out.empty() || poll) return {};  // an advance ends the pass; a poll does not sleep
      Instant target = now_ + advance->by;
      if (deadline && target >= *deadline) {
        // The deadline comes first: stop the clock there and keep the rest of the advance.
        if (*deadline > now_) {
          // From time 0, an advance of 10 ms with a deadline at 4 ms stops the clock at 4 and
          // leaves 6 for a later wait. If both fall together nothing is left, and the step is
          // removed below.
          advance->by -= *deadline - now_;
          now_ = *deadline;
        }
        if (advance->by <= std::chrono::nanoseconds(0)) script_.pop_front();
        return {};
      }
      now_ = target;
      script_.pop_front();
      continue;
    }
    if (auto* failure = std::get_if<Fail>(&step)) {
      if (!out.empty()) return {};  // the events before it are delivered first
      std::string error = std::move(failure->error);
      script_.pop_front();
      return tl::unexpected(std::move(error));
    }
    if (std::holds_alternative<Pass>(step)) {
      script_.pop_front();
      return {};
    }
    if (auto* call = std::get_if<Call>(&step)) {
      if (!out.empty()) return {};  // runs between passes, after the previous one finished
      // Taken out and removed before it runs, so steps the call adds through `then` join a queue
      // that no longer holds it.
      auto f = std::move(call->run);
      script_.pop_front();
      if (f) f();
      if (take_wake()) return {};
      continue;
    }
    if (auto* lost = std::get_if<DisplayLost>(&step)) {
      out.emplace_back(std::move(*lost));
    } else if (auto* refusal = std::get_if<Refusal>(&step)) {
      out.emplace_back(std::move(*refusal));
    } else if (std::holds_alternative<Resumed>(step)) {
      out.emplace_back(Resumed {});
    } else if (std::holds_alternative<Suspended>(step)) {
      out.emplace_back(Suspended {});
    } else {
      // Like the real backend, nothing arrives for a window that no longer exists.
      auto& e = std::get<Event>(step);
      // An index with no window yet does not count as gone: its event is still delivered.
      const bool gone = e.window_index < windows_.size() && windows_[e.window_index].destroyed;
      // The size is stored before the event goes out, so a handler that asks `inner_size` gets the
      // new one.
      if (auto* resized = std::get_if<Resized>(&e.event); resized && e.window_index < windows_.size()) {
        windows_[e.window_index].size = { resized->width, resized->height };
      }
      if (!gone) out.emplace_back(WindowEventFor { FIRST_ID + e.window_index, std::move(e.event) });
    }
    script_.pop_front();
  }
  if (!out.empty() || poll) return {};
  // The script is over: wait for a wake from another thread, for at most the idle limit.
  if (idle_limit_.count() > 0) {
    std::unique_lock lock(wake_->mutex);
    // The condition is tested before sleeping, so a wake set since the last check is seen at once.
    // The lock is held again afterwards, so the flag is cleared directly: `take_wake` would lock
    // the same mutex twice.
    if (wake_->cv.wait_for(lock, idle_limit_, [&] { return wake_->woken; })) {
      wake_->woken = false;
      return {};
    }
  }
  // Reached only when no wake came; `EventLoop::run` reads it to decide whether to finish.
  exhausted_ = true;
  return {};
}

}  // namespace window
