// The face of floating panels (select lists, context menus): a rounded rectangle with a soft
// vertical gradient around a base colour and an optional accent hairline along the top edge.
//
// Plain data and pure painting; the painter keeps its own copy of the style, so a view node
// may share it freely.
#pragma once

#include "quorvel_compositor/properties.hpp"
#include "quorvel_text/typesetter.hpp"
#include "vector/brush.hpp"
#include "vector/scene.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel_widget_panel {

using quorvel_compositor::PaintRect;

struct PanelStyle {
  vector::Color base {};
  vector::Color accent {};
  double radius { 0 };
  float accent_line { 0 };  // strength of the top hairline (multiplies the accent's alpha); 0: none
  float shade { 0 };        // added to and taken from base's red, green and blue at the two ends

  // The top and bottom ends of the gradient: base with `shade` added or taken, clamped to
  // 0 … 1, alpha kept.
  [[nodiscard]] vector::Color bg_top() const;
  [[nodiscard]] vector::Color bg_bot() const;
  bool operator==(const PanelStyle&) const = default;
};

// Paints the face of `style` into `rect`; nothing when a side is not positive.
void paint_panel(vector::Scene& scene, const PaintRect& rect, const PanelStyle& style);

// A paint callback for `View::paint_with`.
struct PanelPainter {
  PanelStyle style;
  void operator()(vector::Scene& scene, quorvel_text::Typesetter&, PaintRect rect) const {
    paint_panel(scene, rect, style);
  }
};

[[nodiscard]] inline PanelPainter panel_signature_painter(PanelStyle style) { return PanelPainter { style }; }

// The dimming layer behind every open menu: black at alpha 64/255.
inline constexpr vector::Color MENU_SCRIM { 0, 0, 0, 64.0f / 255.0f };

// A floating panel's appear progress, 0 (hidden, 8 px lower) to 1 (in place): clamped, and a
// NaN taken as fully shown so that it never reaches a position.
[[nodiscard]] inline float appear_progress(float appear) {
  if (std::isnan(appear)) return 1.0f;
  return std::clamp(appear, 0.0f, 1.0f);
}

}  // namespace quorvel_widget_panel
