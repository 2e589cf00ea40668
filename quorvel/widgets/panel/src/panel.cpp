#include "panel/panel.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel_widget_panel {
namespace {

vector::Color shifted(vector::Color c, float by) {
  auto channel = [by](float v) { return std::clamp(v + by, 0.0f, 1.0f); };
  return { channel(c.r), channel(c.g), channel(c.b), c.a };
}

}  // namespace

vector::Color PanelStyle::bg_top() const { return shifted(base, shade); }
vector::Color PanelStyle::bg_bot() const { return shifted(base, -shade); }

void paint_panel(vector::Scene& scene, const PaintRect& rect, const PanelStyle& style) {
  if (!(rect.w > 0) || !(rect.h > 0)) return;
  const double x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  const double r = std::min(std::fabs(style.radius), std::min(w, h) / 2);
  const vector::RoundedRect face = vector::RoundedRect::create({ x, y, x + w, y + h }, r);
  const vector::Gradient gradient = vector::Gradient::linear(
      { x, y }, { x, y + h }, { { 0.0f, style.bg_top() }, { 1.0f, style.bg_bot() } });
  scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), gradient, std::nullopt, face);

  // The hairline runs between the corners of the radius before it is clamped to the sides, and
  // as the corners do it takes a negative radius as its size: taken as it is, a negative one
  // would run the line past both ends of the panel.
  const double inset = std::fabs(style.radius);
  if (style.accent_line > 0 && w > 2 * inset + 4) {
    const vector::Rect line { x + inset, y, x + w - inset, y + 1 };
    scene.fill(vector::FillRule::NonZero, vector::Affine::identity(),
               style.accent.multiply_alpha(style.accent_line), std::nullopt, line);
  }
}

}  // namespace quorvel_widget_panel
