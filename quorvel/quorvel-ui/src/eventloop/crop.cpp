/*
 * Widens a box outwards to whole OVER_GRID cells and cuts it to the target; with a grid of 64, an
 * edge pair 70 to 130 would become 64 to 192.
 */
#include "quorvel_ui/eventloop/detail/crop.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel_ui {

std::optional<Crop> over_crop(float bx0, float by0, float bx1, float by1, std::uint32_t width,
                                    std::uint32_t height) {
  const float x0 = std::max(0.0f, std::floor(bx0 / OVER_GRID) * OVER_GRID);
  const float y0 = std::max(0.0f, std::floor(by0 / OVER_GRID) * OVER_GRID);
  const float x1 = std::min(std::ceil(bx1 / OVER_GRID) * OVER_GRID, static_cast<float>(width));
  const float y1 = std::min(std::ceil(by1 / OVER_GRID) * OVER_GRID, static_cast<float>(height));
  // Negated so that a NaN right or bottom edge gives no crop either.
  if (!(x1 > x0) || !(y1 > y0)) return std::nullopt;
  return Crop { x0, y0, x1 - x0, y1 - y0 };
}

}  // namespace quorvel_ui
