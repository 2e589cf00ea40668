// What a full frame does when the surface gives no frame.
#pragma once

#include <quorvel_hal/surface.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel_ui {

inline constexpr std::uint32_t MAX_ACQUIRE_FAILURES = 8;

struct AcquireOutcome {
  std::optional<std::string> line {};  // written through the diagnostic writer
  bool redraw { false };               // ask for another redraw
  bool rebuild { false };              // rebuild the GPU stack
  bool occluded { false };             // counted as an occluded frame
};

// Applies one failed acquisition to the count of consecutive failures (Occluded and
// DeviceLost leave it alone; the eighth failure resets it and asks for a rebuild).
[[nodiscard]] AcquireOutcome acquire_policy(const quorvel_hal::SurfaceError& error, std::uint32_t& failures);

}  // namespace quorvel_ui
