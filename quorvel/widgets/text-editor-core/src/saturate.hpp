// Saturating conversions and arithmetic for the geometry's counts of rows and columns: a
// subtraction that would go below 0 stops at 0, and a float becomes an unsigned count with NaN
// and anything not above 0 giving 0 and anything too large giving the largest value.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace quorvel_widget_text_editor_core::saturate {

[[nodiscard]] constexpr std::size_t sub(std::size_t a, std::size_t b) noexcept {
  return a > b ? a - b : 0;
}

[[nodiscard]] constexpr std::size_t add(std::size_t a, std::size_t b) noexcept {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max()
                                                         : a + b;
}

// The float truncated toward 0.
[[nodiscard]] inline std::size_t to_count(float x) noexcept {
  if (!(x > 0.0f)) return 0;  // NaN too
  // 2^64 as a float: anything at or above it does not fit.
  constexpr float LIMIT = 18446744073709551616.0f;
  if (x >= LIMIT) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(x);
}

[[nodiscard]] inline std::size_t floor_count(float x) noexcept { return to_count(std::floor(x)); }

[[nodiscard]] constexpr std::uint32_t to_u32(std::size_t n) noexcept {
  return n > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                       : static_cast<std::uint32_t>(n);
}

// A float that is not a number counts as 0.
[[nodiscard]] inline float finite_or_zero(float x) noexcept { return std::isnan(x) ? 0.0f : x; }

}  // namespace quorvel_widget_text_editor_core::saturate
