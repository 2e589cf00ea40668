// Wheel steps and touchpad gestures as numbers: deltas in lines with the wheel policy
// applied, the zoom factor of Ctrl+wheel, and the factor and angle of pinch and rotation.
#pragma once

#include <quorvel_compositor/kinds.hpp>
#include <quorvel_entrada/entrada.hpp>
#include <window/events.hpp>

#include <utility>

namespace quorvel_ui {

inline constexpr float PIXELS_PER_LINE = 20.0f;

// (dx, dy) in lines: lines as they come, pixels over 20, y negated; both negated when the
// policy's sense for the source (lines: mouse, pixels: touchpad) is natural.
[[nodiscard]] std::pair<float, float> wheel_delta(const window::MouseWheel& wheel,
                                                     const quorvel_entrada::PoliticaRueda& policy);
// 1.1 to the power of −dy.
[[nodiscard]] float zoom_factor(float dy);

struct GestureStep {
  quorvel_compositor::GesturePhase phase { quorvel_compositor::GesturePhase::Update };
  float value { 0 };
};
// Start (1.0), update (1.0 + delta; 1.0 when the delta is not finite) and end (1.0). A delta
// of −1 or less would give a factor of 0 or below, which no scale handler can use: it gives a
// small positive factor instead.
[[nodiscard]] GestureStep pinch_step(window::TouchPhase phase, double delta);
// Start (0), update (delta in radians; 0 when not finite), end (0).
[[nodiscard]] GestureStep rotation_step(window::TouchPhase phase, float degrees);

}  // namespace quorvel_ui
