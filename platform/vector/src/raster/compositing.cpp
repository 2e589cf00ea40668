/*
 * Computes premultiplied 32-bit pixels directly, for gradients and for merging layers. A
 * gradient's stops are first turned into a table of 256 colours; the painters then map each pixel
 * centre to a position t, fold it into 0..1 by the extend mode and look the colour up. Merging
 * walks the backdrop, the layer and a coverage mask in step, and either blends the two or scales
 * the backdrop by the layer's luminance. Nothing is kept between calls.
 */
#include "raster/compositing.hpp"

#include <algorithm>
#include <cmath>

namespace vector::raster {

// The stops must be sorted by offset, because k only moves forward as t grows. With no stops the
// table stays zero, which is transparent.
Ramp build_ramp(std::span<const ColorStop> stops, float alpha) {
  Ramp ramp {};
  auto premul = [alpha](const Color& c) {
    const float a = std::clamp(c.a * alpha, 0.0f, 1.0f);
    return PremulF { std::clamp(c.r, 0.0f, 1.0f) * a, std::clamp(c.g, 0.0f, 1.0f) * a, std::clamp(c.b, 0.0f, 1.0f) * a, a };
  };
  if (stops.empty()) {
    return ramp;
  }
  std::size_t k = 0;
  for (int i = 0; i < 256; ++i) {
    const float t = i / 255.0f;
    // Moves to the last stop at or before t, so two stops at one offset make a hard edge. With
    // offsets 0, 0.5, 0.5, 1, entry 127 (t = 0.498) still blends the first two, and entry 128 (t =
    // 0.502) the last two.
    while (k + 1 < stops.size() && stops[k + 1].offset <= t) {
      ++k;
    }
    PremulF c;
    if (t <= stops.front().offset) {
      c = premul(stops.front().color);
    } else if (k + 1 >= stops.size()) {
      c = premul(stops.back().color);
    } else {
      const ColorStop& a = stops[k];
      const ColorStop& b = stops[k + 1];
      const float span = b.offset - a.offset;
      const float f = span > 0 ? std::clamp((t - a.offset) / span, 0.0f, 1.0f) : 1.0f;
      // Blending after premultiplying keeps the colour of a transparent stop from showing: halfway
      // from opaque red to transparent blue is red 0.5, blue 0, alpha 0.5.
      const PremulF ca = premul(a.color);
      const PremulF cb = premul(b.color);
      c = { ca.r + (cb.r - ca.r) * f, ca.g + (cb.g - ca.g) * f, ca.b + (cb.b - ca.b) * f, ca.a + (cb.a - ca.a) * f };
    }
    ramp[i] = pack(c);
  }
  return ramp;
}

// The result lies in 0..1, which keeps the painters' index e * 255 + 0.5 within the table. A t
// that is not finite becomes 0, as a NaN could not be cast to an index.
double apply_extend(double t, Extend e) {
  if (!std::isfinite(t)) {
    return 0;
  }
  switch (e) {
  case Extend::Pad: return std::clamp(t, 0.0, 1.0);
  case Extend::Repeat: return t - std::floor(t);
  case Extend::Reflect: {
    // Folds t into a period of two, whose second half runs backwards: 1.25 gives 0.75, and -0.25
    // becomes 1.75 and gives 0.25.
    const double m = t - 2.0 * std::floor(t / 2.0);
    return m > 1.0 ? 2.0 - m : m;
  }
  }
  return 0;
}

void paint_sweep(const PixelTarget& target, int x0, int y0, int x1, int y1, const Affine& target_to_gradient,
    const SweepGradient& g, Extend extend, const Ramp& ramp) {
  constexpr double TAU = 6.283185307179586;
  const double span = g.end_angle - g.start_angle;
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = target.row(y);
    for (int x = x0; x < x1; ++x) {
      const Point p = target_to_gradient.apply(Point { x + 0.5, y + 0.5 });
      double angle = std::atan2(p.y - g.center.y, p.x - g.center.x);
      // atan2 gives -π..π; the lower half is moved up so that angles run from 0 to a full turn.
      if (angle < 0) {
        angle += TAU;
      }
      // Angles before the start give a negative t and are left to the extend mode. With equal
      // start and end angles there is nothing to divide by, so t steps from 0 to 1 at that angle.
      const double t = span != 0 ? (angle - g.start_angle) / span : (angle >= g.start_angle ? 1.0 : 0.0);
      const double e = apply_extend(t, extend);
      row[x] = ramp[static_cast<int>(e * 255.0 + 0.5)];
    }
  }
}

void paint_linear(const PixelTarget& target, int x0, int y0, int x1, int y1, const Affine& target_to_gradient,
    const LinearGradient& g, Extend extend, const Ramp& ramp) {
  const Vec2 d = g.end - g.start;
  const double len2 = d.x * d.x + d.y * d.y;
  // t(p) = (p − start) · d / |d|², with p = target_to_gradient(x + 0.5, y + 0.5).
  const Affine& m = target_to_gradient;
  // t is linear in the pixel's position, so it is a start value plus a fixed step per column and
  // per row. For an identity transform and a gradient from (0, 0) to (100, 0), tx is 0.01 and t00
  // is 0.005; column 50 has t = 0.505 and takes entry 129. A gradient of zero length has t = 0
  // throughout, the first entry.
  const double tx = len2 > 0 ? (m.m[0] * d.x + m.m[1] * d.y) / len2 : 0;
  const double ty = len2 > 0 ? (m.m[2] * d.x + m.m[3] * d.y) / len2 : 0;
  const Point origin = m.apply(Point { 0.5, 0.5 });
  const double t00 = len2 > 0 ? ((origin.x - g.start.x) * d.x + (origin.y - g.start.y) * d.y) / len2 : 0;
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = target.row(y);
    const double t_row = t00 + ty * y;
    if (extend == Extend::Pad) {
      for (int x = x0; x < x1; ++x) {
        // Computed from x each time, not summed along the row, so rounding does not build up and a
        // column's value does not depend on x0.
        const double t = std::clamp(t_row + tx * x, 0.0, 1.0);
        row[x] = ramp[static_cast<int>(t * 255.0 + 0.5)];
      }
    } else {
      for (int x = x0; x < x1; ++x) {
        row[x] = ramp[static_cast<int>(apply_extend(t_row + tx * x, extend) * 255.0 + 0.5)];
      }
    }
  }
}

namespace {

using C3 = std::array<float, 3>;

// One channel of the backdrop (cb) and the source (cs), neither premultiplied. The default returns
// the source, which is the normal mix.
float mix_channel(Mix m, float cb, float cs) {
  switch (m) {
  case Mix::Multiply: return cb * cs;
  case Mix::Screen: return cb + cs - cb * cs;
  // Overlay is hard light with the two colours swapped: backdrop 0.25 and source 0.8 give 0.8 * 2
  // * 0.25 = 0.4.
  case Mix::Overlay: return mix_channel(Mix::HardLight, cs, cb);
  case Mix::Darken: return std::min(cb, cs);
  case Mix::Lighten: return std::max(cb, cs);
  case Mix::ColorDodge:
    // The order of the tests decides the corner case: a black backdrop stays black even under a
    // white source. The second test keeps the division away from zero. Colour burn mirrors this
    // with a white backdrop.
    if (cb == 0) return 0;
    if (cs >= 1) return 1;
    return std::min(1.0f, cb / (1 - cs));
  case Mix::ColorBurn:
    if (cb >= 1) return 1;
    if (cs <= 0) return 0;
    return 1 - std::min(1.0f, (1 - cb) / cs);
  case Mix::HardLight: return cs <= 0.5f ? cb * 2 * cs : mix_channel(Mix::Screen, cb, 2 * cs - 1);
  case Mix::SoftLight: {
    if (cs <= 0.5f) {
      return cb - (1 - 2 * cs) * cb * (1 - cb);
    }
    // The two curves meet at cb = 0.25, where both give 0.5.
    const float d = cb <= 0.25f ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
    return cb + (2 * cs - 1) * (d - cb);
  }
  case Mix::Difference: return std::abs(cb - cs);
  case Mix::Exclusion: return cb + cs - 2 * cb * cs;
  default: return cs;
  }
}

float lum(const C3& c) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }

// Pulls the channels towards the luminance until they fit 0..1, which keeps the luminance. For
// (1.2, 0.5, 0.5) it is 0.71, and the result is about (1, 0.586, 0.586). The extremes are taken
// before the loop so that every channel is scaled alike.
C3 clip_color(C3 c) {
  const float l = lum(c);
  const float n = std::min({ c[0], c[1], c[2] });
  const float x = std::max({ c[0], c[1], c[2] });
  for (float& v : c) {
    if (n < 0 && l - n != 0) v = l + (v - l) * l / (l - n);
    if (x > 1 && x - l != 0) v = l + (v - l) * (1 - l) / (x - l);
  }
  return c;
}

C3 set_lum(C3 c, float l) {
  const float d = l - lum(c);
  return clip_color({ c[0] + d, c[1] + d, c[2] + d });
}

float sat(const C3& c) { return std::max({ c[0], c[1], c[2] }) - std::min({ c[0], c[1], c[2] }); }

// Stretches the channels so that the smallest is 0 and the largest is s: (0.2, 0.6, 0.4) with s =
// 0.8 becomes (0, 0.8, 0.4). A grey has no range and gives black.
C3 set_sat(C3 c, float s) {
  const int imax = c[0] >= c[1] ? (c[0] >= c[2] ? 0 : 2) : (c[1] >= c[2] ? 1 : 2);
  const int imin = c[0] < c[1] ? (c[0] < c[2] ? 0 : 2) : (c[1] < c[2] ? 1 : 2);
  if (imax == imin) {
    return { 0, 0, 0 };
  }
  // The three indices add up to 3, so this is the one left over.
  const int imid = 3 - imax - imin;
  C3 out { 0, 0, 0 };
  const float range = c[imax] - c[imin];
  if (range > 0) {
    out[imid] = (c[imid] - c[imin]) * s / range;
    out[imax] = s;
  }
  return out;
}

C3 mix_color(Mix m, const C3& cb, const C3& cs) {
  switch (m) {
  // Saturation is set before luminance because changing it shifts the luminance.
  case Mix::Hue: return set_lum(set_sat(cs, sat(cb)), lum(cb));
  case Mix::Saturation: return set_lum(set_sat(cb, sat(cs)), lum(cb));
  case Mix::Color: return set_lum(cs, lum(cb));
  case Mix::Luminosity: return set_lum(cb, lum(cs));
  default: return { mix_channel(m, cb[0], cs[0]), mix_channel(m, cb[1], cs[1]), mix_channel(m, cb[2], cs[2]) };
  }
}

// Porter–Duff factors (Fa for the source, Fb for the backdrop).
std::array<float, 2> factors(Compose c, float as, float ab) {
  switch (c) {
  case Compose::Clear: return { 0, 0 };
  case Compose::Copy: return { 1, 0 };
  case Compose::Dest: return { 0, 1 };
  case Compose::SrcOver: return { 1, 1 - as };
  case Compose::DestOver: return { 1 - ab, 1 };
  case Compose::SrcIn: return { ab, 0 };
  case Compose::DestIn: return { 0, as };
  case Compose::SrcOut: return { 1 - ab, 0 };
  case Compose::DestOut: return { 0, 1 - as };
  case Compose::SrcAtop: return { ab, 1 - as };
  case Compose::DestAtop: return { 1 - ab, as };
  case Compose::Xor: return { 1 - ab, 1 - as };
  case Compose::Plus:
  case Compose::PlusLighter: return { 1, 1 };
  }
  return { 1, 1 - as };
}

}  // namespace

namespace {

// Calls fn(backdrop pixel, layer pixel, coverage 0..1) for every pixel the clip touches.
template <class Fn>
void for_each_covered(const LayerRegion& r, Fn&& fn) {
  for (int y = 0; y < r.h; ++y) {
    // Strides count elements of each pointer: pixels for the two images, bytes for the mask.
    std::uint32_t* d = r.dst + std::ptrdiff_t(y) * r.dst_stride;
    const std::uint32_t* s = r.src + std::ptrdiff_t(y) * r.src_stride;
    const std::uint8_t* m = r.mask + std::ptrdiff_t(y) * r.mask_stride;
    for (int x = 0; x < r.w; ++x) {
      if (m[x] != 0) {
        fn(d[x], s[x], m[x] / 255.0f);
      }
    }
  }
}

}  // namespace

void blend_layer(const LayerRegion& r, BlendMode mode, float alpha) {
  for_each_covered(r, [&](std::uint32_t& d, std::uint32_t s, float cov) {
    PremulF src = unpack(s);
    src = { src.r * alpha, src.g * alpha, src.b * alpha, src.a * alpha };
    const PremulF dst = unpack(d);
    const float as = src.a;
    const float ab = dst.a;
    // Mixing works on plain colours, so the premultiplication is undone; a fully transparent pixel
    // counts as black to avoid dividing by zero.
    const C3 cs = as > 0 ? C3 { src.r / as, src.g / as, src.b / as } : C3 { 0, 0, 0 };
    const C3 cb = ab > 0 ? C3 { dst.r / ab, dst.g / ab, dst.b / ab } : C3 { 0, 0, 0 };
    const C3 mixed = mix_color(mode.mix, cb, cs);
    const auto [fa, fb] = factors(mode.compose, as, ab);
    PremulF out;
    // Relies on r, g and b being consecutive floats in PremulF.
    float* o = &out.r;
    for (int i = 0; i < 3; ++i) {
      // The mix counts only as far as the backdrop is opaque. Multiply with source-over, cb 0.5,
      // cs 0.4, as 0.5 and ab 1: mixed and csp are 0.2, and the channel is 0.5 * 0.2 + 0.5 * 0.5 =
      // 0.35.
      const float csp = (1 - ab) * cs[i] + ab * mixed[i];
      o[i] = as * fa * csp + ab * fb * cb[i];
    }
    out.a = as * fa + ab * fb;
    // Partial coverage blends the old pixel with the result instead of weakening the source: at
    // half coverage Clear must leave half the backdrop, which a fainter source would not do.
    if (cov < 1.0f) {
      out = { dst.r + (out.r - dst.r) * cov, dst.g + (out.g - dst.g) * cov, dst.b + (out.b - dst.b) * cov,
        dst.a + (out.a - dst.a) * cov };
    }
    d = pack(out);
  });
}

void apply_luminance_mask(const LayerRegion& r, float alpha) {
  for_each_covered(r, [&](std::uint32_t& d, std::uint32_t s, float cov) {
    const PremulF src = unpack(s);
    // Luminance of the premultiplied colour: a transparent mask pixel counts as black.
    const float l = std::clamp(0.2126f * src.r + 0.7152f * src.g + 0.0722f * src.b, 0.0f, 1.0f) * alpha;
    // Uncovered parts keep the backdrop: coverage 0.5 with luminance 0.5 gives k = 0.75. Scaling
    // all four channels alike keeps the pixel premultiplied.
    const float k = 1.0f - cov + cov * l;
    const PremulF dst = unpack(d);
    d = pack({ dst.r * k, dst.g * k, dst.b * k, dst.a * k });
  });
}

}  // namespace vector::raster
