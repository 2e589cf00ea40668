// Images: their ARGB32 copies, cached by identity while scenes use them.
#include "raster/rasterizer_state.hpp"

namespace vector {

namespace raster {

// Makes a premultiplied copy the caller owns; null when the pixel data is too short, a side
// exceeds Cairo's limit of 32767, or no surface can be made.
SurfacePtr convert_image(const ImageData& img) {
  if (!img.pixels || img.pixels->size() < std::size_t(img.width) * img.height * 4 || img.width > 32767 ||
      img.height > 32767) {
    return nullptr;
  }
  SurfacePtr s = make_image_surface(CAIRO_FORMAT_ARGB32, int(img.width), int(img.height));
  if (!s) return nullptr;
  cairo_surface_flush(s.get());
  unsigned char* dst = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  const std::uint8_t* src = img.pixels->data();
  const bool bgra = img.format == ImageFormat::Bgra8;
  const bool straight = img.alpha_type == AlphaType::Straight;
  for (std::uint32_t y = 0; y < img.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(dst + std::ptrdiff_t(y) * stride);
    for (std::uint32_t x = 0; x < img.width; ++x) {
      const std::uint8_t* p = src + (std::size_t(y) * img.width + x) * 4;
      std::uint32_t r = bgra ? p[2] : p[0], g = p[1], b = bgra ? p[0] : p[2], a = p[3];
      if (straight) {
        // Adding 127 rounds to nearest: 200 at alpha 128 becomes 25727 / 255 = 100.
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
      } else {
        // Premultiplied colour may not exceed its alpha, so 200 at alpha 128 is cut to 128.
        r = std::min(r, a);
        g = std::min(g, a);
        b = std::min(b, a);
      }
      row[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

}  // namespace raster

using namespace raster;

// The cache owns the surface returned. A failed conversion is not remembered and is tried again
// next time.
cairo_surface_t* Rasterizer::Impl::image_surface(const ImageData& img) {
  auto it = images.find(img.id);
  if (it == images.end()) {
    if (images.size() >= MAX_IMAGES) {
      // Only entries not marked used go, so the map can outgrow MAX_IMAGES when all are in use.
      std::erase_if(images, [](const auto& kv) { return !kv.second.used; });
    }
    SurfacePtr s = convert_image(img);
    if (!s) return nullptr;
    it = images.emplace(img.id, ImageEntry { std::move(s), false }).first;
  }
  // Set on hits and new entries alike, which shields them from the sweep above.
  it->second.used = true;
  return it->second.surface.get();
}

}  // namespace vector
