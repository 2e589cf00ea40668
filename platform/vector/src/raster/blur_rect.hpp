#pragma once
// A rounded rectangle convolved with a Gaussian, drawn straight into ARGB32 pixels. Cairo has no
// such operation; blurring a rendered mask would cost a pass per pixel and radius, while the
// convolution splits into error functions along each axis and needs numeric integration only
// near the corners.

#include <cstddef>
#include <cstdint>

#include "raster/pixels.hpp"
#include "vector/geometry.hpp"

namespace vector::raster {

// `height` rows of `width` pixels; the first is row `row0` of the coordinates the drawing
// functions take (a band of a taller image).
struct PixelTarget {
  std::uint32_t* pixels { nullptr };
  int stride { 0 };  // in pixels
  int width { 0 };
  int height { 0 };
  int row0 { 0 };
  [[nodiscard]] std::uint32_t* row(int y) const { return pixels + std::ptrdiff_t(y - row0) * stride; }
};

// `to_target` maps the rectangle's space to target pixels; `sigma` and `radius` are in the
// rectangle's space. Source-over with `color` (premultiplied).
void draw_blurred_rounded_rect(const PixelTarget& target, const Affine& to_target, const Rect& rect, double radius,
    double sigma, const PremulF& color);

// Coverage 0..1 of the blurred shape at a point of the rectangle's space (exposed for tests).
[[nodiscard]] double blurred_rounded_rect_coverage(const Rect& rect, double radius, double sigma, Point p);

// erf through a table with linear interpolation (absolute error below 2e-6).
[[nodiscard]] double fast_erf(double x);

}  // namespace vector::raster
