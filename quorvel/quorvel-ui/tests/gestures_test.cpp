/*
 * Checks how raw wheel, pinch and rotation input becomes scroll lines, zoom factors and radians.
 * Each conversion is called directly with plain values, so no window or event loop is needed.
 * Besides ordinary steps, the cases pin down the sign conventions and the results for non-finite
 * or extreme input.
 */
#include "quorvel_ui/eventloop/detail/gestures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorvel_ui;
using quorvel_entrada::PoliticaRueda;
using quorvel_entrada::SentidoRueda;

namespace {

TEST(Gestures, WheelDeltasInLinesWithThePolicy) {
  const PoliticaRueda classic {};
  // The first field governs deltas in lines, the second those in pixels.
  const PoliticaRueda natural_mouse { SentidoRueda::Natural, SentidoRueda::Clasico };
  struct Case {
    window::MouseWheel wheel;
    PoliticaRueda policy;
    std::pair<float, float> expected;
  };
  // Twenty pixels count as one line, so 40 becomes 2. The classic policy negates y but keeps the
  // sign of x.
  const Case cases[] = {
    { { window::WheelUnit::Lines, 0, 1 }, classic, { 0, -1 } },
    { { window::WheelUnit::Lines, 0, 1 }, natural_mouse, { 0, 1 } },
    { { window::WheelUnit::Pixels, 0, 40 }, classic, { 0, -2 } },
    { { window::WheelUnit::Pixels, 20, 40 }, natural_mouse, { 1, -2 } },  // the touchpad stays classic
    { { window::WheelUnit::Lines, 2, 0 }, classic, { 2, 0 } },
  };
  for (const Case& c : cases) {
    auto got = wheel_delta(c.wheel, c.policy);
    EXPECT_FLOAT_EQ(got.first, c.expected.first);
    EXPECT_FLOAT_EQ(got.second, c.expected.second);
  }
  // Opposite steps give reciprocal factors, so one notch in and one out return to the starting
  // zoom.
  EXPECT_NEAR(zoom_factor(-1), 1.1f, 1e-6);
  EXPECT_NEAR(zoom_factor(1), 1.0f / 1.1f, 1e-6);
}

TEST(Gestures, PinchAndRotationSteps) {
  using quorvel_compositor::GesturePhase;
  using window::TouchPhase;
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(pinch_step(TouchPhase::Started, 0.5).phase, GesturePhase::Start);
  EXPECT_FLOAT_EQ(pinch_step(TouchPhase::Started, 0.5).value, 1.0f);
  EXPECT_FLOAT_EQ(pinch_step(TouchPhase::Moved, 0.05).value, 1.05f);
  // A non-finite delta must give the neutral factor 1, or it would spoil any scale multiplied by
  // it.
  EXPECT_FLOAT_EQ(pinch_step(TouchPhase::Moved, inf).value, 1.0f);
  EXPECT_FLOAT_EQ(pinch_step(TouchPhase::Moved, std::nan("")).value, 1.0f);
  EXPECT_EQ(pinch_step(TouchPhase::Cancelled, 3).phase, GesturePhase::End);
  // Never zero or negative.
  for (double d : { -1.0, -1.5, -0.999999 }) {
    // A plain 1 + d would give 0 for -1 and -0.5 for -1.5.
    float f = pinch_step(TouchPhase::Moved, d).value;
    EXPECT_GT(f, 0.0f) << d;
    EXPECT_LT(f, 0.1f) << d;
  }
  // Input is in degrees, output in radians; 0 is the neutral step.
  EXPECT_NEAR(rotation_step(TouchPhase::Moved, 90).value, 1.5708f, 1e-4);
  EXPECT_FLOAT_EQ(rotation_step(TouchPhase::Moved, std::numeric_limits<float>::infinity()).value, 0.0f);
  EXPECT_FLOAT_EQ(rotation_step(TouchPhase::Ended, 90).value, 0.0f);
}

}  // namespace
