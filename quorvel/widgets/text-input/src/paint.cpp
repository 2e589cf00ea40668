/*
 * Computes the caret and selection rectangles of a field, fills them, and lays a vertical gloss
 * over a box. caret_shapes measures the shown text and returns optional rectangles; paint_caret
 * fills those present, the selection first so that the caret stays on top. The shown text and the
 * scroll must belong to the same frame, since positions are measured in one and shifted by the
 * other.
 */
#include "text_input/paint.hpp"

#include "text_input/medir.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel_widget_text_input {
namespace {

constexpr float PAD = 10.0f;
constexpr float BAND = 16.0f;
constexpr float CARET_W = 1.5f;

void fill_rect(vector::Scene& scene, const vector::Rect& rect, vector::Color colour) {
  scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), colour, std::nullopt, rect);
}

}  // namespace

CaretShapes caret_shapes(const CaretPaint& p, quorvel_text::Typesetter& ts, PaintRect r) {
  // Stored before the early return, so scroll_x learns the width even when no shape can be drawn.
  p.ancho_caja.set(r.w);
  CaretShapes out;
  float left = r.x + PAD;
  float right = r.x + r.w - PAD;
  // An inner box narrower than both paddings leaves no room for a caret.
  if (!(right >= left)) return out;
  float base = left - p.scroll;
  auto x_of = [&](std::size_t cols) {
    // std::clamp needs left <= right, which the check above ensures.
    return std::clamp(base + frame_prefix_width(ts, p.shown, cols), left, right);
  };
  if (p.selection) {
    float sx0 = x_of(p.selection->first);
    float sx1 = x_of(p.selection->second);
    // A selection scrolled wholly past one edge clamps to zero width and gives no band.
    if (sx1 > sx0) {
      double top = r.y + (r.h - BAND) / 2.0;
      out.selection = vector::Rect{sx0, top, sx1, top + BAND};
    }
  }
  if (p.show_caret) {
    float cx = x_of(p.caret_col);
    double cy = r.y + r.h / 2.0;
    out.caret = vector::Rect{cx, cy - 8.0, cx + CARET_W, cy + 8.0};
  }
  return out;
}

void paint_caret(const CaretPaint& p, vector::Scene& scene, quorvel_text::Typesetter& ts, PaintRect r) {
  CaretShapes s = caret_shapes(p, ts, r);
  if (s.selection) {
    vector::Color band = p.selection_colour;
    band.a = 0.4f;
    fill_rect(scene, *s.selection, band);
  }
  if (s.caret) fill_rect(scene, *s.caret, p.caret);
}

// Darker fills get a stronger gloss: black gives 0.16, white 0.06.
float gloss_alpha(vector::Color fill) {
  float lum = 0.2126f * fill.r + 0.7152f * fill.g + 0.0722f * fill.b;
  return std::min((1.0f - lum) * 0.1f + 0.06f, 0.18f);
}

void paint_gloss(vector::Scene& scene, PaintRect r, double radius, float alpha) {
  if (!(r.w > 0) || !(r.h > 0)) return;
  // Caps the radius at half the shorter side, so a box 34 high allows at most 17.
  double rad = std::min(std::abs(radius), std::min<double>(r.w, r.h) / 2.0);
  vector::RoundedRect shape = vector::RoundedRect::create(vector::Rect{r.x, r.y, r.x + r.w, r.y + r.h}, rad);
  vector::Gradient g = vector::Gradient::linear(
      vector::Point{r.x, r.y}, vector::Point{r.x, r.y + r.h},
      {vector::ColorStop{0.0f, vector::Color{1, 1, 1, alpha}}, vector::ColorStop{0.5f, vector::Color{1, 1, 1, 0}},
       vector::ColorStop{1.0f, vector::Color{0, 0, 0, 20.0f / 255.0f}}});
  scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), g, std::nullopt, shape);
}

}  // namespace quorvel_widget_text_input
