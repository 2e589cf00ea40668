/*
 * Measures text as if each character had the same width, so columns and x positions convert by
 * plain multiplication and division.
 */
#include "text_editor_core/geometria/medidor.hpp"

#include "saturate.hpp"

#include <rope/utf8.hpp>

namespace quorvel_widget_text_editor_core::geometria {

float Monoespaciada::ancho(std::string_view text) const {
  return static_cast<float>(rope::utf8::count_chars(text)) * char_width_;
}

float Monoespaciada::x_de_columna(std::string_view, std::size_t column) const {
  return char_width_ * static_cast<float>(column);
}

std::size_t Monoespaciada::columna_en_x(std::string_view, float x) const {
  // Written as a negated test so that NaN gives column 0 too.
  if (!(x > 0.0f)) return 0;
  return saturate::to_count(x / char_width_ + 0.5f);
}

}  // namespace quorvel_widget_text_editor_core::geometria
