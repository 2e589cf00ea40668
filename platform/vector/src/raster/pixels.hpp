#pragma once
// Pixel helpers on Cairo's ARGB32 layout: native-endian 32-bit words 0xAARRGGBB, premultiplied.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vector::raster {

struct PremulF {
  float r { 0 };
  float g { 0 };
  float b { 0 };
  float a { 0 };
};

inline PremulF unpack(std::uint32_t p) {
  constexpr float k = 1.0f / 255.0f;
  return { float((p >> 16) & 0xff) * k, float((p >> 8) & 0xff) * k, float(p & 0xff) * k, float(p >> 24) * k };
}

inline std::uint32_t to_byte(float v) {
  return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

inline std::uint32_t pack(const PremulF& c) {
  const std::uint32_t a = to_byte(c.a);
  // Keep colour channels at or below alpha so the word stays a valid premultiplied pixel.
  auto ch = [a](float v) { return std::min(to_byte(v), a); };
  return a << 24 | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

// Source-over of a premultiplied colour scaled by coverage 0..1.
inline std::uint32_t over(std::uint32_t dst, const PremulF& src, float coverage) {
  const PremulF d = unpack(dst);
  const float sa = src.a * coverage;
  const float k = 1.0f - sa;
  return pack({ src.r * coverage + d.r * k, src.g * coverage + d.g * k, src.b * coverage + d.b * k, sa + d.a * k });
}

}  // namespace vector::raster
