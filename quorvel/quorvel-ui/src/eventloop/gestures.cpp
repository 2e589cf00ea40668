/*
 * Turns wheel, pinch and rotation events into the values that gestures use. Wheel motion comes out
 * in lines with the vertical axis flipped, and zoom_factor maps a vertical amount to a scale.
 * Pinch and rotation steps keep a neutral value, 1 or 0, unless the phase is an update with a
 * finite delta.
 */
#include "quorvel_ui/eventloop/detail/gestures.hpp"

#include <cmath>

namespace quorvel_ui {
namespace {

using quorvel_compositor::GesturePhase;

// The smallest factor a pinch step gives: it shrinks, but never to nothing or inside out.
constexpr float MIN_PINCH_FACTOR = 0.01f;

GesturePhase phase_of(window::TouchPhase p) {
  switch (p) {
    case window::TouchPhase::Started: return GesturePhase::Start;
    case window::TouchPhase::Moved: return GesturePhase::Update;
    default: return GesturePhase::End;
  }
}

}  // namespace

std::pair<float, float> wheel_delta(const window::MouseWheel& wheel, const quorvel_entrada::PoliticaRueda& policy) {
  using quorvel_entrada::SentidoRueda;
  float dx = 0;
  float dy = 0;
  SentidoRueda sense = policy.raton;
  if (wheel.unit == window::WheelUnit::Lines) {
    dx = static_cast<float>(wheel.x);
    dy = -static_cast<float>(wheel.y);
  } else {
    dx = static_cast<float>(wheel.x) / PIXELS_PER_LINE;
    dy = -static_cast<float>(wheel.y) / PIXELS_PER_LINE;
    // The unit alone selects the policy: line deltas follow the mouse's sense, pixel deltas the
    // touchpad's.
    sense = policy.touchpad;
  }
  if (sense == SentidoRueda::Natural) return { -dx, -dy };
  return { dx, dy };
}

// A dy of -1 scales by 1.1 and +1 by about 0.909, so opposite steps cancel out.
float zoom_factor(float dy) { return std::pow(1.1f, -dy); }

GestureStep pinch_step(window::TouchPhase phase, double delta) {
  GestureStep step { phase_of(phase), 1.0f };
  if (step.phase != GesturePhase::Update) return step;
  const float d = static_cast<float>(delta);
  if (!std::isfinite(d)) return step;
  // A delta of 0.25 gives 1.25, while -0.995 would give 0.005 and is raised to 0.01.
  step.value = d <= -1.0f ? MIN_PINCH_FACTOR : std::max(1.0f + d, MIN_PINCH_FACTOR);
  return step;
}

GestureStep rotation_step(window::TouchPhase phase, float degrees) {
  GestureStep step { phase_of(phase), 0.0f };
  if (step.phase != GesturePhase::Update || !std::isfinite(degrees)) return step;
  // Degrees to radians: 90 becomes about 1.571.
  step.value = degrees * 0.017453292f;
  return step;
}

}  // namespace quorvel_ui
