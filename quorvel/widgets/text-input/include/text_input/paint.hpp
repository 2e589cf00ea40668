// The painters of the text field's view: the gloss over the inner box's background, and the
// caret with the selection band over its content. Non-template, shared by every message type.
#pragma once

#include "text_input/state.hpp"

#include <quorvel_compositor/properties.hpp>
#include <quorvel_text/typesetter.hpp>
#include <vector/brush.hpp>
#include <vector/geometry.hpp>
#include <vector/scene.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace quorvel_widget_text_input {

using quorvel_compositor::PaintRect;

// What the caret painter needs of one frame: copies taken when the view is built, and the
// field's width cell, written on every paint.
struct CaretPaint {
  SharedF32 ancho_caja{};
  std::string shown{};        // the text as drawn
  std::size_t caret_col{0};  // characters of `shown` before the caret
  std::optional<std::pair<std::size_t, std::size_t>> selection;  // character columns, non-empty
  float scroll{0};
  vector::Color caret{};
  vector::Color selection_colour{};
  bool show_caret{true};
};

// The rectangles the caret painter fills inside the inner box `r`.
struct CaretShapes {
  std::optional<vector::Rect> selection;
  std::optional<vector::Rect> caret;
};

// Stores the box width, then places the band and the bar: x = the box's left edge + 10 − scroll
// + the prefix width (trailing white space counted), kept inside [x + 10, x + w − 10]. A box
// narrower than 20 px has no room: nothing is placed.
[[nodiscard]] CaretShapes caret_shapes(const CaretPaint& p, quorvel_text::Typesetter& ts, PaintRect r);
void paint_caret(const CaretPaint& p, vector::Scene& scene, quorvel_text::Typesetter& ts, PaintRect r);

// min((1 − luminance) × 0.1 + 0.06, 0.18) of the fill below the gloss.
[[nodiscard]] float gloss_alpha(vector::Color fill);
// A vertical white-to-clear-to-dark sheen over a rounded rectangle; nothing for an empty box.
void paint_gloss(vector::Scene& scene, PaintRect r, double radius, float alpha);

}  // namespace quorvel_widget_text_input
