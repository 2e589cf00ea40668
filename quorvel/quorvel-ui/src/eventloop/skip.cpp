/*
 * The switch depends on QUORVEL_SKIP having a value, not on which; the first call fixes the
 * answer.
 */
#include "quorvel_ui/eventloop/detail/skip.hpp"

#include <quorvel_hal/environment.hpp>

namespace quorvel_ui {

bool skip_habilitado() {
  static const bool on = quorvel_hal::read_variable("QUORVEL_SKIP").has_value();
  return on;
}

}  // namespace quorvel_ui
