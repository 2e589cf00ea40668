/*
 * Accepts a second tap only if it falls within both the time and the distance limit, each limit
 * included.
 */
#include "quorvel_ui/eventloop/detail/pointer.hpp"

#include <cmath>

namespace quorvel_ui {

bool double_tap_qualifies(const std::optional<LastTap>& last, window::Instant now, double x, double y) {
  if (!last) return false;
  if (now - last->at > DOUBLE_TAP_WINDOW) return false;
  return std::hypot(x - last->x, y - last->y) <= DOUBLE_TAP_DISTANCE;
}

}  // namespace quorvel_ui
