// Measuring the text of a field: prefix widths and the character boundary nearest to a
// position, on the thread's measuring typesetter.
//
// Columns count characters (Unicode scalar values). Widths follow the typesetter's layout
// width, which leaves out white space at the end of the text; `prefix_width_m` counts it.
// Measuring never fails.
#pragma once

#include "text_input/metricas.hpp"

#include <cstddef>
#include <functional>
#include <string_view>

namespace quorvel_text {
class Typesetter;
}

namespace quorvel_widget_text_input {

// Width of `text` laid out on one line with the metrics, by this thread's measuring typesetter.
[[nodiscard]] float medir_crudo(std::string_view text, const Metricas& m);
// Width of `text` at size 13 in the default family, by the given (frame) typesetter.
[[nodiscard]] float ancho_con_ts(quorvel_text::Typesetter& typesetter, std::string_view text);
// Width of the first `cols` characters; trailing white space counts.
[[nodiscard]] float prefix_width_m(std::string_view text, std::size_t cols, const Metricas& m);
[[nodiscard]] float prefix_width(std::string_view text, std::size_t cols);
// The same prefix rule measured with `ancho_con_ts` on the frame's typesetter (painting).
[[nodiscard]] float frame_prefix_width(quorvel_text::Typesetter& typesetter, std::string_view text,
                                        std::size_t cols);
// The boundary nearest to x when the text starts `pad` pixels right of x's origin; a point
// exactly on a character's midpoint goes to the boundary after it.
[[nodiscard]] std::size_t col_from_x_pad_m(std::string_view text, float x, float pad, const Metricas& m);

// Replaces every measurement of this thread (both typesetter paths) while it lives, so tests
// can measure with a fixed-advance fake. Instances nest; the innermost wins.
class ScopedMeasurer {
 public:
  using Width = std::function<float(std::string_view text, const Metricas& m)>;
  explicit ScopedMeasurer(Width width);
  ~ScopedMeasurer();
  ScopedMeasurer(const ScopedMeasurer&) = delete;
  ScopedMeasurer& operator=(const ScopedMeasurer&) = delete;

 private:
  Width width_;
  const Width* previous_;
};

}  // namespace quorvel_widget_text_input
