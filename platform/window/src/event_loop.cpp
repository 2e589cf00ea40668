#include "window/event_loop.hpp"

#include <algorithm>

namespace window {

std::string_view outcome_text(RefusalOutcome outcome) {
  switch (outcome) {
    case RefusalOutcome::ClipboardAnswerDropped: return "the clipboard answer is dropped";
    case RefusalOutcome::DragEnded: return "the drag ends";
    case RefusalOutcome::RequestDropped: return "the request is dropped";
  }
  return "the request is dropped";
}

EventLoop::EventLoop(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

void EventLoop::request_redraw(WindowId id) {
  if (std::find(redraws_.begin(), redraws_.end(), id) == redraws_.end()) redraws_.push_back(id);
}

bool EventLoop::take_exposed(WindowId id) {
  const auto it = std::find(exposed_.begin(), exposed_.end(), id);
  if (it == exposed_.end()) return false;
  exposed_.erase(it);
  return true;
}

tl::expected<void, std::string> EventLoop::run(Handler& handler) {
  handler.resumed(*this);
  while (!exit_) {
    // 1. Wait: pending redraws never let the loop sleep.
    events_.clear();
    std::optional<Instant> deadline;
    bool poll = !redraws_.empty() || std::holds_alternative<Poll>(control_);
    if (const auto* until = std::get_if<WaitUntil>(&control_)) deadline = until->deadline;
    if (auto waited = backend_->wait(deadline, poll, events_); !waited) return waited;
    if (events_.empty() && redraws_.empty() && backend_->exhausted()) {
      // One last chance for values posted meanwhile, then the script is over.
      handler.user_wake(*this);
      if (redraws_.empty()) break;
    }
    // 2. Window-system events, in order.
    for (LoopEvent& event : events_) {
      if (exit_) break;
      if (const auto* lost = std::get_if<DisplayLost>(&event)) {
        // Nothing after it can reach the display: the handler's word is the loop's last.
        handler.display_lost(*this, *lost);
        exit_ = true;
        break;
      }
      if (const auto* refusal = std::get_if<Refusal>(&event)) {
        handler.refused(*this, *refusal);
        continue;
      }
      if (std::holds_alternative<Resumed>(event)) {
        handler.resumed(*this);
      } else if (std::holds_alternative<Suspended>(event)) {
        handler.suspended(*this);
      } else {
        auto& e = std::get<WindowEventFor>(event);
        if (std::holds_alternative<RedrawRequested>(e.event)) {
          request_redraw(e.window);  // served with the others below
          if (std::find(exposed_.begin(), exposed_.end(), e.window) == exposed_.end()) exposed_.push_back(e.window);
        } else {
          handler.window_event(*this, e.window, e.event);
        }
      }
    }
    if (exit_) break;
    // 3. Values posted by other threads.
    handler.user_wake(*this);
    if (exit_) break;
    // 4. Redraws gathered so far; those asked for from here on wait for the next pass.
    serving_.clear();
    serving_.swap(redraws_);
    for (WindowId id : serving_) {
      if (exit_) break;
      handler.window_event(*this, id, RedrawRequested {});
    }
    if (exit_) break;
    // 5. The handler chooses the next wait.
    handler.about_to_wait(*this);
  }
  return {};
}

}  // namespace window
