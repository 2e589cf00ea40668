/*
 * Supplies the parts of the badges that don't depend on the message type: tone colours, the
 * count's text and width, and the two painters laid over the background. The width is derived from
 * the same text that is drawn, so the two stay in step.
 */
#include "badge/badge.hpp"

#include <algorithm>
#include <array>

namespace quorvel_widget_badge {

vector::Color tone_color(std::uint8_t tone) {
  static constexpr std::array<vector::Color, TONE_COUNT> TONES {
    vector::Color::rgba8(0x3C, 0x82, 0xDC),  // blue
    vector::Color::rgba8(0x46, 0xB4, 0x6E),  // green
    vector::Color::rgba8(0xDC, 0xA0, 0x28),  // amber
    vector::Color::rgba8(0xDC, 0x50, 0x50),  // red
    vector::Color::rgba8(0x78, 0x82, 0x96),  // grey
  };
  return TONES[tone < TONE_COUNT ? tone : 0];
}

std::string count_text(std::uint32_t count) { return count < 100 ? std::to_string(count) : "99+"; }

float count_badge_width(std::uint32_t count) {
  const float chars = static_cast<float>(count_text(count).size());  // digits and '+': one byte each
  // One character gives 16.5, two give 23 and "99+" gives 29.5.
  return std::max(6.5f * chars + 10.0f, 16.0f);
}

void paint_dot_highlight(vector::Scene& scene, const PaintRect& rect) {
  // Written as a negation so that NaN sizes return too; `rect.w <= 0` would let them through.
  if (!(rect.w > 0) || !(rect.h > 0)) return;
  // On the 8 × 8 dot this is a radius of 1.44 around (4, 2.64).
  const vector::Circle spot { { rect.x + 0.5 * rect.w, rect.y + 0.33 * rect.h },
                              std::max(0.18 * rect.w, 1.0) };
  scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), vector::Color { 1, 1, 1, 0.353f },
             std::nullopt, spot);
}

void paint_count_gloss(vector::Scene& scene, const PaintRect& rect) {
  if (!(rect.w > 0) || !(rect.h > 0)) return;
  const double x = rect.x, y = rect.y, w = rect.w, h = rect.h;
  // The radius is capped at half the shorter side; a pill 16 high gets 8, fully round ends.
  const vector::RoundedRect face =
      vector::RoundedRect::create({ x, y, x + w, y + h }, std::min(8.0, std::min(w, h) / 2));
  const vector::Gradient gloss = vector::Gradient::linear(
      { x, y }, { x, y + h / 2 }, { { 0.0f, { 1, 1, 1, 0.137f } }, { 1.0f, { 1, 1, 1, 0 } } });
  scene.fill(vector::FillRule::NonZero, vector::Affine::identity(), gloss, std::nullopt, face);
}

}  // namespace quorvel_widget_badge
