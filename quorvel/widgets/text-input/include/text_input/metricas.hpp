// The text metrics of a text field: family, size, line height and the multi-line insets.
#pragma once

#include <optional>
#include <string>

namespace quorvel_widget_text_input {

struct Metricas {
  std::optional<std::string> familia{};  // none: the typesetter's default family
  float tamano{13.0f};                   // font size in pixels
  float alto_linea{19.0f};               // line height of the multi-line area
  float margen_izq{8.0f};                // insets of the multi-line area's text
  float margen_der{6.0f};
  float margen_sup{5.0f};

  friend bool operator==(const Metricas&, const Metricas&) = default;

  // The monospace face at `size`; line height 1.4 × size, rounded.
  [[nodiscard]] static Metricas mono(float size);
  // Size and line height scaled by `factor` clamped to [0.5, 3]; a NaN factor counts as 1.
  [[nodiscard]] Metricas con_zoom(float factor) const;
};

}  // namespace quorvel_widget_text_input
