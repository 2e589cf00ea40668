/*
 * Packs fill and stroke styles into two 32-bit words, reads them back, and converts transforms
 * between double and float coefficients. The packing and the readers share one bit layout, so a
 * shift or mask changed on one side must change on the other.
 */
#include "vector/encoding.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vector {

namespace {
constexpr std::uint32_t STROKE = 1u << 0;
constexpr std::uint32_t EVEN_ODD = 1u << 1;
}  // namespace

Style fill_style(FillRule rule) {
  return { rule == FillRule::EvenOdd ? EVEN_ODD : 0u, 0 };
}

Style stroke_style(const Stroke& s) {
  // A NaN or infinite limit becomes 4 before the clamp, so lround gets a finite value.
  const double miter = std::clamp(std::isfinite(s.miter_limit) ? s.miter_limit : 4.0, 0.0, 255.0);
  // Fixed point with 8 fraction bits: a limit of 4 is stored as 1024, and the largest, 255, as
  // 65280, which fits the upper 16 bits.
  const auto miter_fixed = static_cast<std::uint32_t>(std::lround(miter * 256.0));
  const std::uint32_t flags = STROKE | (std::uint32_t(s.join) & 3u) << 2 | (std::uint32_t(s.start_cap) & 3u) << 4 |
      (std::uint32_t(s.end_cap) & 3u) << 6 | std::min(miter_fixed, 0xffffu) << 16;
  const float width = std::isfinite(s.width) ? static_cast<float>(std::max(s.width, 0.0)) : 0.0f;
  return { flags, std::bit_cast<std::uint32_t>(width) };
}

bool style_is_stroke(const Style& s) { return (s.flags_and_miter & STROKE) != 0; }
FillRule style_fill_rule(const Style& s) { return (s.flags_and_miter & EVEN_ODD) ? FillRule::EvenOdd : FillRule::NonZero; }
// Two bits can hold 3, so the value is capped at 2.
Join style_join(const Style& s) { return static_cast<Join>(std::min((s.flags_and_miter >> 2) & 3u, 2u)); }
Cap style_start_cap(const Style& s) { return static_cast<Cap>(std::min((s.flags_and_miter >> 4) & 3u, 2u)); }
Cap style_end_cap(const Style& s) { return static_cast<Cap>(std::min((s.flags_and_miter >> 6) & 3u, 2u)); }
double style_miter_limit(const Style& s) { return (s.flags_and_miter >> 16) / 256.0; }
double style_line_width(const Style& s) { return std::bit_cast<float>(s.line_width); }

Transform to_transform(const Affine& a) {
  Transform t;
  for (int i = 0; i < 6; ++i) {
    t.m[i] = static_cast<float>(a.m[i]);
  }
  return t;
}

Affine to_affine(const Transform& t) {
  Affine a;
  for (int i = 0; i < 6; ++i) {
    a.m[i] = t.m[i];
  }
  return a;
}

}  // namespace vector
