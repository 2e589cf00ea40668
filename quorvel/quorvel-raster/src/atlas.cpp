/*
 * Copies a changed rectangle of a square one-byte-per-pixel CPU image into a texture of the same
 * side. Both the cropping function and the upload clip the rectangle to the square and check that
 * the image reaches the end of its last row before reading. The crop is repacked without gaps, so
 * the upload's row pitch is just its width.
 */
#include "quorvel_raster/atlas.hpp"

#include <algorithm>

#include "quorvel_hal/aviso.hpp"

namespace quorvel_raster {

namespace {

struct Clipped {
  std::uint32_t columns;
  std::uint32_t rows;
};

// Empty when nothing lies inside the square. Testing the origin first keeps `side - x` from
// wrapping, and x + width is never formed, so huge sizes cannot overflow. With side 8, x 6, y 7,
// width 4 and height 3, it leaves 2 columns and 1 row.
std::optional<Clipped> clip(std::uint32_t side, std::uint32_t x, std::uint32_t y, std::uint32_t width,
    std::uint32_t height) {
  if (width == 0 || height == 0 || x >= side || y >= side) {
    return std::nullopt;
  }
  return Clipped { std::min(width, side - x), std::min(height, side - y) };
}

// Bytes the rectangle reads: up to the end of its last row.
std::uint64_t needed(std::uint32_t side, std::uint32_t x, std::uint32_t y, const Clipped& c) {
  return std::uint64_t(x) + std::uint64_t(side) * (std::uint64_t(y) + c.rows - 1) + c.columns;
}

}  // namespace

std::optional<AtlasCrop> crop_for_atlas(std::uint32_t side, std::span<const std::uint8_t> image, std::uint32_t x,
    std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  const auto c = clip(side, x, y, width, height);
  if (!c || image.size() < needed(side, x, y, *c)) {
    return std::nullopt;
  }
  AtlasCrop out { { x, y, c->columns, c->rows }, {} };
  out.bytes.resize(std::size_t(c->columns) * c->rows);
  for (std::uint32_t row = 0; row < c->rows; ++row) {
    const std::uint64_t from = std::uint64_t(x) + std::uint64_t(side) * (std::uint64_t(y) + row);
    std::copy_n(image.begin() + std::ptrdiff_t(from), c->columns, out.bytes.begin() + std::ptrdiff_t(row) * c->columns);
  }
  return out;
}

AtlasTextura AtlasTextura::create(const gpu::Device& device, const gpu::BindGroupLayout& layout,
    const gpu::Sampler& sampler, std::uint32_t size) {
  AtlasTextura a;
  // A texture cannot have a zero side, so 0 becomes 1; later uploads clip against this stored
  // value.
  a.size = size == 0 ? 1 : size;
  using namespace gpu::texture_usage;
  a.texture = device.create_texture({ .label = "quorvel-raster-gpu-atlas",
      .size = { a.size, a.size },
      .mip_level_count = 1,
      .sample_count = 1,
      .format = gpu::TextureFormat::R8Unorm,
      .usage = COPY_DST | TEXTURE_BINDING });
  const gpu::TextureView view = a.texture.create_view();
  a.bind_group = device.create_bind_group("quorvel-raster-gpu-atlas-bg", layout,
      { { .binding = 0, .resource = view }, { .binding = 1, .resource = sampler } });
  return a;
}

void AtlasTextura::subir(const gpu::Queue& queue, std::span<const std::uint8_t> image, std::uint32_t x,
    std::uint32_t y, std::uint32_t width, std::uint32_t height) const {
  const auto c = clip(size, x, y, width, height);
  if (!c) {
    return;
  }
  if (image.size() < needed(size, x, y, *c)) {
    quorvel_hal::aviso::escribir("quorvel-raster: atlas: imagen de {} bytes, el rectángulo ({}, {}, {}, {}) necesita {}",
        image.size(), x, y, c->columns, c->rows, needed(size, x, y, *c));
    return;
  }
  // Dereferenced unchecked below: the two tests above are the ones that make the crop come back
  // empty.
  const auto cut = crop_for_atlas(size, image, x, y, width, height);
  queue.write_texture(texture, cut->rect, cut->bytes, cut->rect.width);
}

}  // namespace quorvel_raster
