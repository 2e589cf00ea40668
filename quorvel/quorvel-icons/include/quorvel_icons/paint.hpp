#pragma once
// Stroking icons and clock faces into a vector scene, fitted into a node's rectangle.
//
// The grid becomes the largest square that fits the rectangle, centred in it; the stroke width
// is in grid units, so it scales with the icon. Nothing is cached: every paint builds the path,
// strokes it once and drops it.

#include <cstdint>
#include <optional>

#include "quorvel_icons/icon.hpp"
#include "quorvel_compositor/properties.hpp"
#include "vector/brush.hpp"
#include "vector/geometry.hpp"
#include "vector/scene.hpp"

namespace quorvel_icons {

// The absolute rectangle of the node being painted, in window pixels: the view tree's own.
using PaintRect = quorvel_compositor::PaintRect;

// Grid to rectangle: scale k = s / 24 with s the smaller side, centred. A NaN side yields to the
// other and is not centred on. None when s is not a positive finite number or the position is
// not finite: such a rectangle shows nothing.
[[nodiscard]] std::optional<vector::Affine> grid_transform(const PaintRect& rect);

// The stroke of every icon and clock face: `width` grid units, round joins and caps, no dashes.
[[nodiscard]] vector::Stroke icon_stroke(float width);

void paint_icon(vector::Scene& scene, const PaintRect& rect, Icon icon, vector::Color color, float stroke_width);

// A clock face (the dial of "clock") with the hour and minute hands at hours:minutes; hours are
// taken mod 12 and minutes mod 60. Both hands point straight up at 0:00 and turn clockwise.
[[nodiscard]] vector::BezPath path_clock_at(std::uint8_t hours, std::uint8_t minutes);

void paint_clock_at(vector::Scene& scene, const PaintRect& rect, vector::Color color, float stroke_width,
    std::uint8_t hours, std::uint8_t minutes);

}  // namespace quorvel_icons
