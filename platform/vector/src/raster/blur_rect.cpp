#include "raster/blur_rect.hpp"

#include <array>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace vector::raster {

namespace {

constexpr int ERF_STEPS = 2048;
constexpr double ERF_RANGE = 4.0;
constexpr int CORNER_SAMPLES = 8;
// Beyond this many standard deviations the Gaussian's mass is below 0.0014, invisible in 8 bits.
constexpr double REACH = 3.0;
// Distance (in standard deviations) from a rounded corner beyond which the separable product is
// exact to within 0.0014.
constexpr double BAND = 3.0;

struct ErfTable {
  std::array<float, ERF_STEPS + 2> v {};
  ErfTable() {
    for (int i = 0; i < ERF_STEPS + 2; ++i) {
      v[i] = static_cast<float>(std::erf(i * ERF_RANGE / ERF_STEPS));
    }
  }
};

const ErfTable& erf_table() {
  static const ErfTable table;
  return table;
}

const float* const ERF = erf_table().v.data();

inline double erf_fast(double x) {
  const double ax = std::abs(x);
  if (!(ax < ERF_RANGE)) {
    return x < 0 ? -1.0 : 1.0;
  }
  const double f = ax * (ERF_STEPS / ERF_RANGE);
  const int i = static_cast<int>(f);
  const double v = ERF[i] + (ERF[i + 1] - ERF[i]) * (f - i);
  return x < 0 ? -v : v;
}

// The shape centred at the origin, with everything needed by the evaluators.
struct Model {
  double cx, cy, hw, hh, r, sigma, inv_s, band_x, band_y;
  bool far_edge_saturated;

  Model(const Rect& rect, double radius, double s) {
    const Rect a = rect.abs();
    cx = (a.x0 + a.x1) / 2;
    cy = (a.y0 + a.y1) / 2;
    hw = a.width() / 2;
    hh = a.height() / 2;
    r = std::clamp(radius, 0.0, std::min(hw, hh));
    sigma = s;
    inv_s = 1.0 / (s * std::sqrt(2.0));
    band_x = hw - r - BAND * s;
    band_y = hh - r - BAND * s;
    // Near a corner the opposite edge is at least 2 (hw - r) - BAND σ away: its erf is 1.
    far_edge_saturated = (2 * (hw - r) - BAND * s) * inv_s >= ERF_RANGE;
  }

  // Blurred extent of a centred interval of half-length h, at distance u from its centre.
  [[nodiscard]] double axis(double h, double u) const {
    return 0.5 * (erf_fast((h - u) * inv_s) + erf_fast((h + u) * inv_s));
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
    std::array<double, CORNER_SAMPLES> weight;
    std::array<double, CORNER_SAMPLES> extent;
    int n { 0 };
  };
  void rows_for(double uy, Rows& out) const {
    const double lo = std::max(-hh, uy - REACH * sigma);
    const double hi = std::min(hh, uy + REACH * sigma);
    out.n = 0;
    if (!(hi > lo)) {
      return;
    }
    const double dt = (hi - lo) / CORNER_SAMPLES;
    double prev = erf_fast((lo - uy) * inv_s);
    for (int k = 0; k < CORNER_SAMPLES; ++k) {
      const double cur = erf_fast((lo + (k + 1) * dt - uy) * inv_s);
      out.weight[k] = 0.5 * (cur - prev);
      out.extent[k] = half_extent(lo + (k + 0.5) * dt);
      prev = cur;
    }
    out.n = CORNER_SAMPLES;
  }
  [[nodiscard]] double corner(const Rows& rows, double ux) const {
    double sum = 0;
    if (far_edge_saturated) {
      for (int k = 0; k < rows.n; ++k) {
        sum += rows.weight[k] * 0.5 * (1.0 - erf_fast((ux - rows.extent[k]) * inv_s));
      }
      return sum;
    }
    for (int k = 0; k < rows.n; ++k) {
      const double e = rows.extent[k];
      sum += rows.weight[k] * 0.5 * (erf_fast((ux + e) * inv_s) - erf_fast((ux - e) * inv_s));
    }
    return sum;
  }

  // Signed distance to the rounded rectangle's outline (negative inside).
  [[nodiscard]] double distance(double ux, double uy) const {
    const double qx = ux - (hw - r);
    const double qy = uy - (hh - r);
    const double ox = std::max(qx, 0.0);
    const double oy = std::max(qy, 0.0);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
  }
  // Near a corner: 0 far outside, the separable product far inside, else the integral.
  enum class Zone { Outside, Product, Corner };
  [[nodiscard]] Zone zone(double ux, double uy) const {
    if (!(ux > band_x && uy > band_y)) {
      return Zone::Product;
    }
    const double d = distance(ux, uy);
    if (d > REACH * sigma) {
      return Zone::Outside;
    }
    return d < -BAND * sigma ? Zone::Product : Zone::Corner;
  }

  [[nodiscard]] double at(double ux, double uy) const {
    if (ux > hw + REACH * sigma || uy > hh + REACH * sigma) {
      return 0;
    }
    switch (zone(ux, uy)) {
    case Zone::Outside: return 0;
    case Zone::Product: return axis(hw, ux) * axis(hh, uy);
    case Zone::Corner: break;
    }
    Rows rows;
    rows_for(uy, rows);
    return corner(rows, ux);
  }
};

}  // namespace

double fast_erf(double x) { return erf_fast(x); }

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
  const double reach = REACH * sigma;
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
  const int y0 = std::max(target.row0, static_cast<int>(std::floor(std::max(box.y0, -1.0))));
  const int x1 = std::min(target.width, static_cast<int>(std::ceil(std::min(box.x1, double(target.width)))));
  const int rows_end = target.row0 + target.height;
  const int y1 = std::min(rows_end, static_cast<int>(std::ceil(std::min(box.y1, double(rows_end)))));
  if (x0 >= x1 || y0 >= y1) {
    return;
  }
  constexpr double INVISIBLE = 1.0 / 512.0;
  const std::uint32_t src = pack(color);
  const bool axis_aligned = std::abs(inv.m[1]) < 1e-12 && std::abs(inv.m[2]) < 1e-12;
  if (axis_aligned) {
    // Local x depends only on the column and local y only on the row: tabulate both, build each
    // row's coverage, then composite the row in one branch-free pass.
    const int w = x1 - x0;
    std::vector<double> ux(w);
    std::vector<float> fx(w);
    std::vector<std::uint8_t> cov(w);
    // The four corners are mirror images: columns (and rows) at equal distance from the centre
    // share one slot, so each corner value is integrated once.
    std::vector<int> col_slot(w, -1);
    std::unordered_map<long long, int> slots;
    auto key = [](double u) { return std::llround(u * 1e6); };
    for (int i = 0; i < w; ++i) {
      ux[i] = std::abs(inv.m[0] * (x0 + i + 0.5) + inv.m[4] - m.cx);
      fx[i] = static_cast<float>(std::clamp(m.axis(m.hw, ux[i]), 0.0, 1.0));
      if (ux[i] > m.band_x) {
        col_slot[i] = slots.try_emplace(key(ux[i]), int(slots.size())).first->second;
      }
    }
    const int n_cols = int(slots.size());
    std::unordered_map<long long, int> row_slots;
    std::vector<std::uint16_t> memo;  // n rows × n_cols, 0xffff = not yet integrated
    Model::Rows rows;
    for (int y = y0; y < y1; ++y) {
      const double uy = std::abs(inv.m[3] * (y + 0.5) + inv.m[5] - m.cy);
      const float fy = static_cast<float>(m.axis(m.hh, uy));
      if (fy <= INVISIBLE) {
        continue;
      }
      // Both factors are at most 1, so the product fits a byte; kept branch-free to vectorise.
      const float fy255 = std::min(fy, 1.0f) * 255.0f;
      for (int i = 0; i < w; ++i) {
        cov[i] = static_cast<std::uint8_t>(static_cast<int>(fx[i] * fy255 + 0.5f));
      }
      if (uy > m.band_y && n_cols > 0) {
        const auto [it, fresh] = row_slots.try_emplace(key(uy), int(row_slots.size()));
        if (fresh) {
          memo.resize(memo.size() + n_cols, 0xffff);
        }
        std::uint16_t* memo_row = memo.data() + std::size_t(it->second) * n_cols;
        bool rows_ready = false;
        for (int i = 0; i < w; ++i) {
          if (col_slot[i] < 0) {
            continue;
          }
          std::uint16_t& v = memo_row[col_slot[i]];
          if (v == 0xffff) {
            const auto z = m.zone(ux[i], uy);
            if (z == Model::Zone::Product) {
              v = cov[i];
            } else if (z == Model::Zone::Outside) {
              v = 0;
            } else {
              if (!rows_ready) {
                m.rows_for(uy, rows);
                rows_ready = true;
              }
              v = static_cast<std::uint16_t>(std::clamp(m.corner(rows, ux[i]), 0.0, 1.0) * 255.0 + 0.5);
            }
          }
          cov[i] = static_cast<std::uint8_t>(v);
        }
      }
      over8_row(target.row(y) + x0, src, cov.data(), w);
    }
    return;
  }
  for (int y = y0; y < y1; ++y) {
    std::uint32_t* row = target.row(y);
    for (int x = x0; x < x1; ++x) {
      const Point p = inv.apply(Point { x + 0.5, y + 0.5 });
      const double c = m.at(std::abs(p.x - m.cx), std::abs(p.y - m.cy));
      if (c > INVISIBLE) {
        row[x] = over8(row[x], src, static_cast<std::uint32_t>(std::min(c, 1.0) * 255.0 + 0.5));
      }
    }
  }
}

}  // namespace vector::raster
