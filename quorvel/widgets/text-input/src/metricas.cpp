#include "text_input/metricas.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel_widget_text_input {
namespace {

// Halves away from zero; a result that is not a number gives 0.
float round_line_height(float v) {
  float r = std::round(v);
  return std::isnan(r) ? 0.0f : r;
}

}  // namespace

Metricas Metricas::mono(float size) {
  return Metricas{.familia = std::string("Liberation Mono"),
                  .tamano = size,
                  .alto_linea = round_line_height(1.4f * size),
                  .margen_izq = 8.0f,
                  .margen_der = 6.0f,
                  .margen_sup = 5.0f};
}

Metricas Metricas::con_zoom(float factor) const {
  // std::clamp would pass a NaN through and scale every size into NaN.
  float f = std::isnan(factor) ? 1.0f : std::clamp(factor, 0.5f, 3.0f);
  Metricas out = *this;
  out.tamano = tamano * f;
  out.alto_linea = round_line_height(alto_linea * f);
  return out;
}

}  // namespace quorvel_widget_text_input
