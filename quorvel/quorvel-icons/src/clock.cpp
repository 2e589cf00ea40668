/*
 * Turns a time into two hand angles and draws both hands from the centre of a 28-sided dial.
 */
#include <cmath>
#include <numbers>

#include "pen.hpp"
#include "quorvel_icons/paint.hpp"

namespace quorvel_icons {

vector::BezPath path_clock_at(std::uint8_t hours, std::uint8_t minutes) {
  const double h = hours % 12;
  const double m = minutes % 60;
  // At 3:30 this is 3.5 twelfths of a turn, 105 degrees.
  const double a = (h + m / 60) * 2 * std::numbers::pi / 12;
  const double b = m * 2 * std::numbers::pi / 60;
  return Pen {}
      .circle(12, 12, 8.5, 28)
      .seg(12, 12, 12 + 4.4 * std::sin(a), 12 - 4.4 * std::cos(a))
      .seg(12, 12, 12 + 6.2 * std::sin(b), 12 - 6.2 * std::cos(b))
      .done();
}

}  // namespace quorvel_icons
