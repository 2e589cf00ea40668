#include <cmath>
#include <numbers>

#include "pen.hpp"
#include "quorvel_icons/drawings.hpp"

namespace quorvel_icons {

vector::BezPath path_circle(double cx, double cy, double radius, std::uint64_t segments) {
  return Pen {}.circle(cx, cy, radius, segments).done();
}

Pen& Pen::circle(double cx, double cy, double r, std::uint64_t segments) {
  // Zero segments would divide by zero; one side is still a closed run back to the start.
  const std::uint64_t n = segments == 0 ? 1 : segments;
  const double step = 2 * std::numbers::pi / static_cast<double>(n);
  for (std::uint64_t i = 0; i <= n; ++i) {
    const double a = static_cast<double>(i) * step;
    run(i, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  return *this;
}

Pen& Pen::capsule(double cx, double cy, double half_length, double r, double angle) {
  // Control distance of a cubic quarter circle.
  constexpr double kappa = 0.5522847498307936;
  const vector::Vec2 u { std::cos(angle), std::sin(angle) };
  const vector::Vec2 n { -u.y, u.x };
  const vector::Point centre { cx, cy };
  const vector::Point a = centre + u * half_length;
  const vector::Point b = centre - u * half_length;
  auto end_cap = [&](vector::Point o, vector::Vec2 out, vector::Vec2 side) {
    // From o + side·r round through o + out·r to o − side·r.
    path_.curve_to(o + side * r + out * (kappa * r), o + out * r + side * (kappa * r), o + out * r);
    path_.curve_to(o + out * r - side * (kappa * r), o - side * r + out * (kappa * r), o - side * r);
  };
  path_.move_to(b + n * r);
  path_.line_to(a + n * r);
  end_cap(a, u, n);
  path_.line_to(b - n * r);
  end_cap(b, vector::Vec2 { -u.x, -u.y }, vector::Vec2 { -n.x, -n.y });
  path_.close_path();
  return *this;
}

}  // namespace quorvel_icons
