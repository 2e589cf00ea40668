// Renders scenes through the CPU rasteriser for tests that judge painting by its pixels.
#pragma once

#include "vector/rasterizer.hpp"
#include "vector/scene.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace pixels {

// The scene over a white page. A rasteriser of its own each time: its image cache goes by
// image identity, which test images reuse.
inline vector::Pixmap render(const vector::Scene& scene, std::uint32_t w, std::uint32_t h) {
  vector::Rasterizer r;
  vector::Pixmap out;
  EXPECT_TRUE(r.render(scene, vector::RenderParams { { 1, 1, 1, 1 }, w, h }, out));
  return out;
}

inline std::array<int, 4> at(const vector::Pixmap& p, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* px = p.pixel(x, y);
  return { px[0], px[1], px[2], px[3] };
}

inline constexpr std::array<int, 4> WHITE { 255, 255, 255, 255 };

}  // namespace pixels
