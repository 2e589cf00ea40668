/*
 * Records tree updates in memory while active and passes activation changes and action requests on
 * to the callbacks, with one mutex over the flag, updates and origin that is released before a
 * callback or a build runs; it also words adapter errors.
 */
#include "accessibility/adapter.hpp"

namespace accessibility {

void RecordingAdapter::update_if_active(const std::function<TreeUpdate()>& build) {
  {
    std::lock_guard lock(mutex_);
    if (!active_) return;
  }
  // Built without the lock, so `build` may use this adapter; a deactivation meanwhile does not
  // drop the update.
  TreeUpdate update = build();
  std::lock_guard lock(mutex_);
  updates_.push_back(std::move(update));
}

void RecordingAdapter::set_window_origin(int x, int y) {
  std::lock_guard lock(mutex_);
  origin_ = { x, y };
}

void RecordingAdapter::set_active(bool active) {
  bool arrived = false;
  bool left = false;
  {
    std::lock_guard lock(mutex_);
    arrived = active && !active_;
    left = !active && active_;
    active_ = active;
  }
  // Only a change of state calls out: going from false to true twice asks for the tree once. The
  // lock is already released, so `tree_wanted` may call `update_if_active` directly.
  if (arrived && callbacks_.tree_wanted) callbacks_.tree_wanted();
  if (left && callbacks_.deactivated) callbacks_.deactivated();
}

void RecordingAdapter::request(ActionRequest request) const {
  if (callbacks_.action) callbacks_.action(request);
}

std::vector<TreeUpdate> RecordingAdapter::updates() const {
  std::lock_guard lock(mutex_);
  return updates_;
}

std::size_t RecordingAdapter::update_count() const {
  std::lock_guard lock(mutex_);
  return updates_.size();
}

std::pair<int, int> RecordingAdapter::window_origin() const {
  std::lock_guard lock(mutex_);
  return origin_;
}

const char* describe(AdapterError e) {
  switch (e) {
    case AdapterError::NoAccessibilityBus: return "the accessibility bus cannot be reached";
    case AdapterError::BridgeFailed: return "the accessibility bridge did not start";
    case AdapterError::ModuleMissing: return "the accessibility module (libaccessibility-atk.so) could not be loaded";
  }
  // Reached only by a value outside the enumerators.
  return "accessibility adapter error";
}

std::string describe(const OpenError& e) {
  std::string line = describe(e.kind);
  if (!e.reason.empty()) line += ": " + e.reason;
  return line;
}

}  // namespace accessibility
