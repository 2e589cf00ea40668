/*
 * Implements the scrolling maths as functions of their arguments alone, plus the write side of the
 * shared size cell. Out-of-range input is mostly clamped rather than rejected, so overscroll or an
 * overlong pull still gives a usable value.
 */
#include "scroll/scroll.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel_widget_scroll {

Fling fling_step(float velocity, float dt, float decay) {
  const float d = std::clamp(decay, 0.000001f, 1.0f);
  // A negative dt counts as zero in the power, so p is 1 and the velocity is kept. The lower clamp
  // on decay keeps log(d) finite.
  const float p = std::pow(d, std::max(dt, 0.0f));
  // The integral of v · d^t over the step; without decay it is the plain product.
  const float distance =
      std::fabs(d - 1.0f) < 0.000001f ? velocity * dt : velocity * (p - 1.0f) / std::log(d);
  return { velocity * p, distance };
}

float clamp_offset(float offset, float content, float viewport) {
  return std::min(std::max(content - viewport, 0.0f), std::max(offset, 0.0f));
}

float pull_progress(float pull, float threshold) {
  if (threshold <= 0) return 0;
  return std::clamp(pull / threshold, 0.0f, 1.0f);
}

Thumb thumb_geometry(float offset, float content, float track) {
  // Past this return both content and max_scroll are positive, so the divisions below are defined.
  if (content <= 0 || content - track <= 0) return { track, 0, 0 };
  const float max_scroll = content - track;
  const float min_len = std::min(track, 28.0f);
  float size = std::max(track / content, 0.0f);
  if (size > 1) size = 1;
  // A track of 200 over 100000 pixels of content gives 0.4, raised to 28. The thumb then travels
  // 172, and each pixel of it stands for 99800 / 172 content pixels.
  const float length = std::min(track, std::max(min_len, size * track));
  const float travel = std::max(track - length, 0.0f);
  float pos = std::max(offset / max_scroll, 0.0f);
  if (pos > 1) pos = 1;
  return { length, pos * travel, travel > 0 ? max_scroll / travel : 0.0f };
}

float collapsed_height(float scroll, float full, float min) {
  // A negative scroll counts as zero, so pulling past the top does not stretch the header.
  return std::min(full, std::max(min, full - std::max(scroll, 0.0f)));
}

float collapse_fraction(float scroll, float full, float min) {
  const float range = std::max(full - min, 0.0f);
  if (range <= 0) return 1;
  return std::min(std::max(scroll, 0.0f) / range, 1.0f);
}

float thumb_autohide_alpha(float idle_seconds) {
  if (idle_seconds <= 1.2f) return 1;
  return std::clamp(1.0f - (idle_seconds - 1.2f) / 0.4f, 0.0f, 1.0f);
}

float approach(float current, float target, float factor) {
  const float k = std::clamp(factor, 0.0f, 1.0f);
  const float next = current + (target - current) * k;
  // Without the snap, fractional steps would keep shrinking and could go on long after the motion
  // is visible.
  return std::fabs(target - next) < 0.5f ? target : next;
}

// Const because it changes the shared cell, not the handle. Relaxed order suffices for the single
// value but orders no other data.
void AltoVisible::escribir(float value) const {
  cell_->store(value > 0 ? value : 0.0f, std::memory_order_relaxed);  // NaN fails the test
}

}  // namespace quorvel_widget_scroll
