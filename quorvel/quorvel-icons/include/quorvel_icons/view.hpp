#pragma once
// A view node that shows one icon: it fills its container (100 % × 100 %), so the caller
// sizes the box, and strokes the icon fitted into the node's rectangle when painted.

#include "quorvel_compositor/view.hpp"
#include "quorvel_icons/icon.hpp"
#include "quorvel_icons/paint.hpp"

namespace quorvel_icons {

template <quorvel_compositor::Message Msg>
[[nodiscard]] quorvel_compositor::View<Msg> icon_view(Icon icon, vector::Color color, float stroke_width) {
  using quorvel_compositor::pct;
  return quorvel_compositor::View<Msg>()
      .size(pct(100), pct(100))
      .paint_with([icon, color, stroke_width](vector::Scene& scene, quorvel_text::Typesetter&, PaintRect rect) {
        paint_icon(scene, rect, icon, color, stroke_width);
      });
}

}  // namespace quorvel_icons
