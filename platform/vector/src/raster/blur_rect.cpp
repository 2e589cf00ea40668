#include "raster/blur_rect.hpp"

#include <array>
#include <cmath>
#include <vector>

namespace vector::raster {

namespace {

constexpr int kErfSteps = 2048;
constexpr double kErfRange = 4.0;
constexpr int kCornerSamples = 12;
// Beyond this many standard deviations the Gaussian's mass is negligible (below 1e-4).
constexpr double kReach = 4.0;
// Distance (in standard deviations) from a rounded corner beyond which the separable product is
// exact to within 5e-4.
constexpr double kBand = 3.5;

struct ErfTable {
  std::array<float, kErfSteps + 2> v {};
  ErfTable() {
    for (int i = 0; i < kErfSteps + 2; ++i) {
      v[i] = static_cast<float>(std::erf(i * kErfRange / kErfSteps));
    }
  }
};

const ErfTable& erf_table() {
  static const ErfTable table;
  return table;
}

// The shape centred at the origin, with everything needed by the evaluators.
struct Model {
  double cx, cy, hw, hh, r, sigma, inv_s, band_x, band_y;

  Model(const Rect& rect, double radius, double s) {
    const Rect a = rect.abs();
    cx = (a.x0 + a.x1) / 2;
    cy = (a.y0 + a.y1) / 2;
    hw = a.width() / 2;
    hh = a.height() / 2;
    r = std::clamp(radius, 0.0, std::min(hw, hh));
    sigma = s;
    inv_s = 1.0 / (s * std::sqrt(2.0));
    band_x = hw - r - kBand * s;
    band_y = hh - r - kBand * s;
  }

  // Blurred extent of a centred interval of half-length h, at distance u from its centre.
  [[nodiscard]] double axis(double h, double u) const {
    return 0.5 * (fast_erf((h - u) * inv_s) + fast_erf((h + u) * inv_s));
  }
  [[nodiscard]] double half_extent(double t) const {
    const double d = std::abs(t) - (hh - r);
    if (d <= 0) {
      return hw;
    }
    return hw - r + std::sqrt(std::max(r * r - d * d, 0.0));
  }

  // Rows of the vertical integral near a corner: exact Gaussian mass of each sub-interval and
  // the shape's half-width at its middle.
  struct Rows {
    std::array<double, kCornerSamples> weight;
    std::array<double, kCornerSamples> extent;
    int n { 0 };
  };
  void rows_for(double uy, Rows& out) const {
    const double lo = std::max(-hh, uy - kReach * sigma);
    const double hi = std::min(hh, uy + kReach * sigma);
    out.n = 0;
    if (!(hi > lo)) {
      return;
    }
    const double dt = (hi - lo) / kCornerSamples;
    double prev = fast_erf((lo - uy) * inv_s);
    for (int k = 0; k < kCornerSamples; ++k) {
      const double cur = fast_erf((lo + (k + 1) * dt - uy) * inv_s);
      out.weight[k] = 0.5 * (cur - prev);
      out.extent[k] = half_extent(lo + (k + 0.5) * dt);
      prev = cur;
    }
    out.n = kCornerSamples;
  }
  [[nodiscard]] double corner(const Rows& rows, double ux) const {
    double sum = 0;
    for (int k = 0; k < rows.n; ++k) {
      const double e = rows.extent[k];
      sum += rows.weight[k] * 0.5 * (fast_erf((ux + e) * inv_s) - fast_erf((ux - e) * inv_s));
    }
    return sum;
  }

  [[nodiscard]] double at(double ux, double uy) const {
    if (ux > hw + kReach * sigma || uy > hh + kReach * sigma) {
      return 0;
    }
    if (ux > band_x && uy > band_y) {
      Rows rows;
      rows_for(uy, rows);
      return corner(rows, ux);
    }
    return axis(hw, ux) * axis(hh, uy);
  }
};

}  // namespace

double fast_erf(double x) {
  const double ax = std::abs(x);
  if (!(ax < kErfRange)) {
    return x < 0 ? -1.0 : 1.0;
  }
  const auto& t = erf_table().v;
  const double f = ax * (kErfSteps / kErfRange);
  const int i = static_cast<int>(f);
  const double v = t[i] + (t[i + 1] - t[i]) * (f - i);
  return x < 0 ? -v : v;
}

double blurred_rounded_rect_coverage(const Rect& rect, double radius, double sigma, Point p) {
  if (!(sigma > 0)) {
    return 0;
  }
  const Model m(rect, radius, sigma);
  return m.at(std::abs(p.x - m.cx), std::abs(p.y - m.cy));
}

void draw_blurred_rounded_rect(const PixelTarget& target, const Affine& to_target, const Rect& rect, double radius,
    double sigma, const PremulF& color) {
  if (!(sigma > 0) || !std::isfinite(sigma) || color.a <= 0) {
    return;
  }
  const Affine inv = to_target.inverse();
  if (inv.determinant() == 0 || !std::isfinite(inv.determinant())) {
    return;
  }
  const Model m(rect, radius, sigma);
  const double reach = kReach * sigma;
  const Rect local { m.cx - m.hw - reach, m.cy - m.hh - reach, m.cx + m.hw + reach, m.cy + m.hh + reach };
  Rect box { 1e300, 1e300, -1e300, -1e300 };
  for (Point c : { Point { local.x0, local.y0 }, Point { local.x1, local.y0 }, Point { local.x0, local.y1 },
           Point { local.x1, local.y1 } }) {
    const Point d = to_target.apply(c);
    box = box.union_with({ d.x, d.y, d.x, d.y });
  }
  if (!std::isfinite(box.x0) || !std::isfinite(box.y0) || !std::isfinite(box.x1) || !std::isfinite(box.y1)) {
    return;
  }
  const int x0 = std::max(0, static_cast<int>(std::floor(std::max(box.x0, -1.0))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::max(box.y0, -1.0))));
  const int x1 = std::min(target.width, static_cast<int>(std::ceil(std::min(box.x1, double(target.width)))));
  const int y1 = std::min(target.height, static_cast<int>(std::ceil(std::min(box.y1, double(target.height)))));
  if (x0 >= x1 || y0 >= y1) {
    return;
  }
  constexpr double kInvisible = 1.0 / 1024.0;
  const bool axis_aligned = std::abs(inv.m[1]) < 1e-12 && std::abs(inv.m[2]) < 1e-12;
  if (axis_aligned) {
    // Local x depends only on the column and local y only on the row: tabulate both.
    const int w = x1 - x0;
    std::vector<double> ux(w), fx(w);
    for (int i = 0; i < w; ++i) {
      ux[i] = std::abs(inv.m[0] * (x0 + i + 0.5) + inv.m[4] - m.cx);
      fx[i] = m.axis(m.hw, ux[i]);
    }
    Model::Rows rows;
    for (int y = y0; y < y1; ++y) {
      const double uy = std::abs(inv.m[3] * (y + 0.5) + inv.m[5] - m.cy);
      const double fy = m.axis(m.hh, uy);
      const bool corner_row = uy > m.band_y;
      if (corner_row) {
        m.rows_for(uy, rows);
      }
      std::uint32_t* row = target.pixels + std::ptrdiff_t(y) * target.stride;
      for (int i = 0; i < w; ++i) {
        const double c = corner_row && ux[i] > m.band_x ? m.corner(rows, ux[i]) : fx[i] * fy;
        if (c > kInvisible) {
          row[x0 + i] = over(row[x0 + i], color, static_cast<float>(std::min(c, 1.0)));
        }
      }
    }
    return;
  }
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = target.pixels + std::ptrdiff_t(y) * target.stride;
    for (int x = x0; x < x1; ++x) {
      const Point p = inv.apply(Point { x + 0.5, y + 0.5 });
      const double c = m.at(std::abs(p.x - m.cx), std::abs(p.y - m.cy));
      if (c > kInvisible) {
        row[x] = over(row[x], color, static_cast<float>(std::min(c, 1.0)));
      }
    }
  }
}

}  // namespace vector::raster
