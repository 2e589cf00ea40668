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

// Source-over in 8 bits of a premultiplied ARGB32 colour scaled by coverage 0..255.
inline std::uint32_t over8(std::uint32_t dst, std::uint32_t src, std::uint32_t coverage) {
  auto mul = [](std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
  };
  const std::uint32_t sa = mul(src >> 24, coverage);
  if (sa == 255) {
    return src;
  }
  const std::uint32_t k = 255 - sa;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t s = mul((src >> shift) & 0xff, coverage);
    const std::uint32_t d = (dst >> shift) & 0xff;
    out |= std::min<std::uint32_t>(s + mul(d, k), 255) << shift;
  }
  return out;
}

// Scales all four 8-bit channels of a word by a / 255, two channels per multiply.
inline std::uint32_t scale4(std::uint32_t p, std::uint32_t a) {
  std::uint32_t rb = (p & 0x00ff00ffu) * a + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  std::uint32_t ag = ((p >> 8) & 0x00ff00ffu) * a + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
  return rb | ag;
}

// Source-over of one colour with per-pixel coverage along a row; written without branches so
// the compiler can vectorise it.
inline void over8_row(std::uint32_t* __restrict dst, std::uint32_t src, const std::uint8_t* __restrict coverage, int n) {
  for (int i = 0; i < n; ++i) {
    const std::uint32_t s = scale4(src, coverage[i]);
    dst[i] = s + scale4(dst[i], 255 - (s >> 24));
  }
}

}  // namespace vector::raster
