#pragma once
// A single-channel (R8Unorm) square texture atlas with partial uploads, and its bind group for
// the code that samples it (binding 0 the atlas view, binding 1 the sampler).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gpu/gpu.hpp"

namespace quorvel_raster {

// One rectangle of an atlas image gathered into rows of `width` bytes.
struct AtlasCrop {
  gpu::TexelRect rect {};
  std::vector<std::uint8_t> bytes {};
};

// The part of (x, y, width, height) inside a side × side atlas, gathered from `image` (rows of
// `side` bytes). None when nothing is inside, or when `image` is too short for the rectangle.
[[nodiscard]] std::optional<AtlasCrop> crop_for_atlas(std::uint32_t side, std::span<const std::uint8_t> image,
    std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);

struct AtlasTextura {
  gpu::BindGroup bind_group {};
  gpu::Texture texture {};
  std::uint32_t size { 1 };

  // A size of 0 makes a 1 × 1 atlas.
  [[nodiscard]] static AtlasTextura create(const gpu::Device& device, const gpu::BindGroupLayout& layout,
      const gpu::Sampler& sampler, std::uint32_t size);

  // Uploads the rectangle of the whole atlas image (rows of `size` bytes, top row first) to the
  // same place in the texture. An image too short for the rectangle uploads nothing and writes
  // one diagnostic line.
  void subir(const gpu::Queue& queue, std::span<const std::uint8_t> image, std::uint32_t x, std::uint32_t y,
      std::uint32_t width, std::uint32_t height) const;
};

}  // namespace quorvel_raster
