/*
 * Turns rectangles, colours and a clock value into fills on a scene, and holds small pure helpers
 * for theme colours, corner radii and tab order. The painters turn away a rectangle without
 * positive size, work out their geometry in the rectangle's own coordinates and end in the shared
 * fill helper. The shimmer asks for its alpha before building anything, so a clock outside the
 * sweep leaves the scene untouched.
 */
#include "dock_rail/dock_rail.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel_widget_dock_rail {
namespace {

void fill(vector::Scene& scene, const vector::Brush& brush, vector::ShapeRef shape) {
  scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), brush, std::nullopt, shape);
}

}  // namespace

DockRailPalette DockRailPalette::from_theme(const quorvel_theme::Theme& theme) {
  return DockRailPalette {
    .shimmer = std::nullopt,
    .background = theme.bg_panel_alt,
    .active = theme.bg_selected,
    .hover = theme.bg_row_hover,
    .accent = theme.accent,
    .idle_fill = std::nullopt,
    .active_gradient = quorvel_theme::relleno_activo(theme.bg_selected),
    .blur = 0,
  };
}

std::array<double, 4> face_corners(bool right_edge) {
  // Top-left, top-right, bottom-right, bottom-left.
  return right_edge ? std::array<double, 4> { 8, 0, 0, 8 } : std::array<double, 4> { 0, 8, 8, 0 };
}

void barra_del_borde(vector::Scene& scene, const PaintRect& rect, vector::Color color, float fraction) {
  // The negated comparison also turns away a NaN size, which w <= 0 would let through.
  if (!(rect.w > 0) || !(rect.h > 0)) return;
  const double x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  auto rounded = [w](double x0, double y0, double x1, double y1) {
    const double r = std::min(w / 2, std::min(x1 - x0, y1 - y0) / 2);
    return vector::RoundedRect::create({ x0, y0, x1, y1 }, r);
  };
  fill(scene, color.multiply_alpha(0.16f), rounded(x, y, x + w, y + h));
  // NaN has to be caught before the clamp, which would hand it on unchanged.
  const float f = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  // The inner max keeps a sliver at zero, and the outer min keeps that sliver inside a slot
  // shorter than 2. With h = 40, 0.5 gives 20 and 0 gives 2.
  const double filled = std::min(h, std::max(2.0, static_cast<double>(f) * h));
  fill(scene, color, rounded(x, y + h - filled, x + w, y + h));
}

std::uint8_t brillo_alpha(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  double m = std::fmod(seconds, 6.0);
  // fmod keeps the sign of the clock, so -5.55 becomes 0.45 only here, half way through the sweep.
  if (m < 0) m += 6.0;
  const double p = m / 0.9;
  if (p >= 1) return 0;
  const double strength = std::clamp(std::sin(std::numbers::pi * p), 0.0, 1.0) * 70;
  return static_cast<std::uint8_t>(std::min(255.0, std::floor(strength)));
}

void paint_brillo(vector::Scene& scene, const PaintRect& rect, double seconds, std::array<double, 4> radii) {
  if (!(rect.w > 0) || !(rect.h > 0)) return;
  const std::uint8_t a = brillo_alpha(seconds);
  if (a == 0) return;
  double m = std::fmod(seconds, 6.0);
  if (m < 0) m += 6.0;
  const double p = m / 0.9;
  const double x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  // The band's centre runs from l before the top-left corner to l past the bottom-right one, and
  // the band reaches l / 2 to each side, so it starts and ends off the face. For 26 by 42, l is
  // 37.4 and p = 0.5 puts the centre at (13, 21).
  const double l = (w + h) * 0.55;
  const vector::Vec2 travel { w + 2 * l, h + 2 * l };
  const vector::Point c { x - l + p * travel.x, y - l + p * travel.y };
  const double len = std::max(std::hypot(travel.x, travel.y), 1.0);
  const vector::Vec2 d { l / 2 * travel.x / len, l / 2 * travel.y / len };
  const vector::Gradient band = vector::Gradient::linear(
      { c.x - d.x, c.y - d.y }, { c.x + d.x, c.y + d.y },
      { { 0.0f, { 1, 1, 1, 0 } }, { 0.5f, { 1, 1, 1, a / 255.0f } }, { 1.0f, { 1, 1, 1, 0 } } });
  const double cap = std::min(w, h) / 2;
  const vector::RoundedRect face = vector::RoundedRect::create(
      { x, y, x + w, y + h }, { std::min(radii[0], cap), std::min(radii[1], cap), std::min(radii[2], cap),
                                std::min(radii[3], cap) });
  fill(scene, band, face);
}

void paint_chevron(vector::Scene& scene, const PaintRect& rect, bool expanded, vector::Color color) {
  if (!(rect.w > 0) || !(rect.h > 0)) return;
  const double cx = rect.x + rect.w / 2.0, cy = rect.y + rect.h / 2.0;
  vector::BezPath tri;
  if (expanded) {
    tri.move_to({ cx - 3.4, cy - 1.87 });
    tri.line_to({ cx + 3.4, cy - 1.87 });
    tri.line_to({ cx, cy + 2.89 });
  } else {
    tri.move_to({ cx - 1.87, cy - 3.4 });
    tri.line_to({ cx + 2.89, cy });
    tri.line_to({ cx - 1.87, cy + 3.4 });
  }
  tri.close_path();
  fill(scene, color, tri);
}

std::vector<std::uint64_t> mover_grupo(std::span<const std::uint64_t> order, std::uint64_t moved,
                                       std::uint64_t target) {
  std::vector<std::uint64_t> out(order.begin(), order.end());
  if (moved == target) return out;
  const auto from = std::find(out.begin(), out.end(), moved);
  const auto to = std::find(out.begin(), out.end(), target);
  if (from == out.end() || to == out.end()) return out;
  // Kept as an index because erase invalidates the iterators, and taken before the removal. Moving
  // 1 onto 3 in 1 2 3 4 inserts at index 2 of 2 3 4, giving 2 3 1 4.
  const std::size_t j = static_cast<std::size_t>(to - out.begin());
  out.erase(from);
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(std::min(j, out.size())), moved);
  return out;
}

}  // namespace quorvel_widget_dock_rail
