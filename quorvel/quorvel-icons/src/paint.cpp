#include <algorithm>
#include <cmath>

#include "quorvel_icons/paint.hpp"

namespace quorvel_icons {
namespace {

void stroke_fitted(vector::Scene& scene, const PaintRect& rect, const vector::BezPath& path, vector::Color color,
    float stroke_width) {
  const std::optional<vector::Affine> to_rect = grid_transform(rect);
  if (!to_rect) return;
  scene.stroke(icon_stroke(stroke_width), *to_rect, color, std::nullopt, path);
}

}  // namespace

std::optional<vector::Affine> grid_transform(const PaintRect& rect) {
  const double w = rect.w;
  const double h = rect.h;
  const double s = std::isnan(w) ? h : std::isnan(h) ? w : std::min(w, h);
  // NaN or infinite sides would put non-finite coordinates into the scene.
  if (!std::isfinite(s) || s <= 0) return std::nullopt;
  const double k = s / 24;
  // A NaN side gets no centring offset: the square starts at the rectangle's edge there.
  const double dx = rect.x + (std::isnan(w) ? 0 : (w - s) / 2);
  const double dy = rect.y + (std::isnan(h) ? 0 : (h - s) / 2);
  if (!std::isfinite(dx) || !std::isfinite(dy)) return std::nullopt;
  return vector::Affine { { k, 0, 0, k, dx, dy } };
}

vector::Stroke icon_stroke(float width) {
  return vector::Stroke {
    .width = static_cast<double>(width),
    .join = vector::Join::Round,
    .miter_limit = 4.0,
    .start_cap = vector::Cap::Round,
    .end_cap = vector::Cap::Round,
    .dash_pattern = {},
    .dash_offset = 0,
  };
}

void paint_icon(vector::Scene& scene, const PaintRect& rect, Icon icon, vector::Color color, float stroke_width) {
  if (!grid_transform(rect)) return;  // skip building a path nothing will show
  stroke_fitted(scene, rect, path(icon), color, stroke_width);
}

void paint_clock_at(vector::Scene& scene, const PaintRect& rect, vector::Color color, float stroke_width,
    std::uint8_t hours, std::uint8_t minutes) {
  if (!grid_transform(rect)) return;
  stroke_fitted(scene, rect, path_clock_at(hours, minutes), color, stroke_width);
}

}  // namespace quorvel_icons
