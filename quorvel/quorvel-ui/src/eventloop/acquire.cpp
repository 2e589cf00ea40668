/*
 * Chooses what follows a failed surface acquire: wait while occluded, rebuild the GPU stack, or
 * skip the frame and ask for another, counting failures in the caller's variable.
 */
#include "quorvel_ui/eventloop/detail/acquire.hpp"

#include <fmt/format.h>

namespace quorvel_ui {

AcquireOutcome acquire_policy(const quorvel_hal::SurfaceError& error, std::uint32_t& failures) {
  using quorvel_hal::SurfaceErrorKind;
  // Occlusion and device loss return before the increment, so neither moves the count towards the
  // limit.
  if (error.kind == SurfaceErrorKind::Occluded) return { .occluded = true };
  if (error.kind == SurfaceErrorKind::DeviceLost) return { .rebuild = true };
  ++failures;
  std::string debug = quorvel_hal::debug(error);
  if (failures >= MAX_ACQUIRE_FAILURES) {
    failures = 0;
    return { .line = fmt::format("quorvel-ui: {} acquire fallidos seguidos (último: {}) → rehago el stack GPU",
                                 MAX_ACQUIRE_FAILURES, debug),
             .rebuild = true };
  }
  AcquireOutcome out { .redraw = true };
  // Later failures of a run still ask for a redraw, but without a line.
  if (failures <= 3) {
    out.line = fmt::format("quorvel-ui: acquire falló ({}), salteo el frame ({}/{})", debug, failures,
                           MAX_ACQUIRE_FAILURES);
  }
  return out;
}

}  // namespace quorvel_ui
