#pragma once
// Per-pixel operations Cairo has no operator for: a sweep gradient, a layer with both a
// non-default mix and a non-default composition, and a luminance mask.

#include <array>
#include <cstdint>
#include <span>

#include "raster/blur_rect.hpp"
#include "vector/brush.hpp"

namespace vector::raster {

// 256 premultiplied ARGB32 samples of a colour ramp, interpolated in premultiplied space.
using Ramp = std::array<std::uint32_t, 256>;
[[nodiscard]] Ramp build_ramp(std::span<const ColorStop> stops, float alpha);

[[nodiscard]] double apply_extend(double t, Extend e);

// Writes the sweep gradient into target pixels x0..x1 × y0..y1; `target_to_gradient` maps pixel
// centres into the gradient's space.
void paint_sweep(const PixelTarget& target, int x0, int y0, int x1, int y1, const Affine& target_to_gradient,
    const SweepGradient& g, Extend extend, const Ramp& ramp);

// The same for a linear gradient: t is affine in the pixel position, so it steps by a constant.
void paint_linear(const PixelTarget& target, int x0, int y0, int x1, int y1, const Affine& target_to_gradient,
    const LinearGradient& g, Extend extend, const Ramp& ramp);

// One pixel region of a layer and where it lands: `dst`, `src` and the clip coverage `mask`
// (A8, one byte per pixel) all cover the same w × h pixels.
struct LayerRegion {
  std::uint32_t* dst;
  int dst_stride;
  const std::uint32_t* src;
  int src_stride;
  const std::uint8_t* mask;
  int mask_stride;
  int w;
  int h;
};

// Mixes then composes the layer onto the backdrop, as the compositing model defines it.
void blend_layer(const LayerRegion& r, BlendMode mode, float alpha);
// Multiplies the backdrop by the layer's luminance × alpha inside the clip coverage.
void apply_luminance_mask(const LayerRegion& r, float alpha);

}  // namespace vector::raster
