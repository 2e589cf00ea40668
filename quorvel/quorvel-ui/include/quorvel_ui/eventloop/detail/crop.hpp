// The crop of the over-layer scene: the over content's box snapped outwards to a 32-pixel grid
// and clamped to the frame, so small movements keep the scratch size.
#pragma once

#include <cstdint>
#include <optional>

namespace quorvel_ui {

inline constexpr float OVER_GRID = 32.0f;

struct Crop {
  float x { 0 };
  float y { 0 };
  float w { 0 };
  float h { 0 };
  bool operator==(const Crop&) const = default;
};

// None when the snapped box is empty (for instance entirely outside the frame): the whole
// frame is used then.
[[nodiscard]] std::optional<Crop> over_crop(float x0, float y0, float x1, float y1, std::uint32_t width,
                                                  std::uint32_t height);

}  // namespace quorvel_ui
