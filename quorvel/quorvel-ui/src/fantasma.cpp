/*
 * Measures a drag's label and places its box below and to the right of (cx, cy), flipping each
 * axis separately when the box would cross the window's edge.
 */
#include "quorvel_ui/fantasma.hpp"

#include <quorvel_text/typesetter.hpp>

#include <algorithm>
#include <string>

namespace quorvel_ui::fantasma {

float ancho_contenido(const quorvel_compositor::CargaArrastre& carga) {
  float w = quorvel_text::text_width(carga.text, 12.0f);
  if (carga.count >= 2) w += quorvel_text::text_width(std::to_string(carga.count), 11.0f) + 18.0f;
  return w;
}

GhostBox caja(float cx, float cy, float ancho, float window_w, float window_h) {
  const float w = std::clamp(ancho + 20.0f, 64.0f, 260.0f);
  // With `ancho` 100, w is 120; at cx 500 in a window 600 wide, 634 does not fit, so x becomes
  // 366.
  const float x = cx + 14.0f + w <= window_w ? cx + 14.0f : std::max(cx - 14.0f - w, 0.0f);
  const float y = cy + 14.0f + GHOST_HEIGHT <= window_h ? cy + 14.0f : std::max(cy - 40.0f, 0.0f);
  return { x, y, w, GHOST_HEIGHT };
}

}  // namespace quorvel_ui::fantasma
