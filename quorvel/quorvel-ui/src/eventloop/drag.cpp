/*
 * Derives a drag's velocity from its recent samples, and fires a drop target once the drag has
 * stayed over it for SPRING_DELAY. Both functions take the time as an argument. The spring's state
 * lives in the caller's object between calls.
 */
#include "quorvel_ui/eventloop/detail/drag.hpp"

namespace quorvel_ui {

std::pair<float, float> compute_drag_velocity(const std::deque<DragSample>& samples, window::Instant now) {
  if (samples.empty()) return { 0.0f, 0.0f };
  const window::Instant cutoff = now - VELOCITY_WINDOW;
  double sum_x = 0;
  double sum_y = 0;
  std::optional<window::Instant> first;
  for (const DragSample& s : samples) {
    if (s.at < cutoff) continue;
    if (!first) first = s.at;
    sum_x += s.dx;
    sum_y += s.dy;
  }
  if (!first) return { 0.0f, 0.0f };
  // Measured up to now, not to the last sample, so a pause lowers the speed: 30 units over 0.05 s
  // give 600 per second.
  const float dt = std::chrono::duration<float>(now - *first).count();
  if (dt < 0.001f) return { 0.0f, 0.0f };
  return { static_cast<float>(sum_x) / dt, static_cast<float>(sum_y) / dt };
}

std::optional<std::size_t> paso_del_resorte(Spring* spring, bool over_target, std::size_t target, window::Instant now) {
  if (spring == nullptr) return std::nullopt;
  if (!over_target) {
    spring->since.reset();
    return std::nullopt;
  }
  // Leaving a target clears only `since`, which is enough to restart the wait here and rearm
  // `fired`.
  if (!spring->since || spring->target != target) {
    *spring = Spring { .since = now, .target = target, .fired = false };
    return std::nullopt;
  }
  if (!spring->fired && now - *spring->since >= SPRING_DELAY) {
    spring->fired = true;
    return target;
  }
  return std::nullopt;
}

}  // namespace quorvel_ui
