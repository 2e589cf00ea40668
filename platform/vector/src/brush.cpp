/*
 * Hands out process-wide resource ids and builds shared image data, giving each accepted image a
 * fresh id.
 */
#include "vector/brush.hpp"

#include <atomic>

namespace vector {

std::uint64_t new_resource_id() {
  static std::atomic<std::uint64_t> next { 1 };
  // Relaxed order is enough, since only the uniqueness of the number matters.
  return next.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<const ImageData> ImageData::create(std::vector<std::uint8_t> pixels, std::uint32_t width,
    std::uint32_t height, ImageFormat format, AlphaType alpha) {
  // A 2 by 3 image needs exactly 24 bytes; any other size yields null.
  if (pixels.size() != std::size_t(width) * height * 4) {
    return nullptr;
  }
  auto img = std::make_shared<ImageData>();
  img->pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
  img->format = format;
  img->alpha_type = alpha;
  img->width = width;
  img->height = height;
  img->id = new_resource_id();
  return img;
}

}  // namespace vector
