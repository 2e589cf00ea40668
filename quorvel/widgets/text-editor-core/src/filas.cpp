/*
 * Wraps one line of text into rows by character count and gets a row's text back. Rows and cuts
 * are measured in characters, so they are turned into byte offsets before the UTF-8 text is
 * sliced.
 */
#include "text_editor_core/geometria/filas.hpp"

#include "saturate.hpp"
#include "text_chars.hpp"

#include <rope/utf8.hpp>
#include <unicode/line_break.hpp>
#include <unicode/white_space.hpp>

#include <algorithm>

namespace quorvel_widget_text_editor_core::geometria {

std::string texto_de_fila(std::string_view line_text, const RowOfLine& row) {
  std::string_view text = unicode::without_final_break(line_text);
  std::size_t from = rope::utf8::byte_of_char(text, row.start_col);
  std::size_t to = row.next_col ? rope::utf8::byte_of_char(text, *row.next_col) : text.size();
  return from < to ? std::string(text.substr(from, to - from)) : std::string();
}

std::size_t byte_de_columna(std::string_view text, std::size_t column) noexcept {
  return rope::utf8::byte_of_char(text, column);
}

// Gives the column where each row after the first starts. With 5 columns, "ab cdefgh" gives 3
// (after the space) and 8 (the hard limit).
std::vector<std::size_t> cortes_de_linea(std::string_view line_text, std::size_t columns) {
  const std::u32string chars = text_chars::decode(unicode::without_final_break(line_text));
  const std::size_t n = chars.size();
  std::vector<std::size_t> breaks;
  if (columns == 0 || n <= columns) return breaks;
  std::size_t start = 0;
  while (true) {
    // n - start > columns here, so the hard limit lies inside the text.
    const std::size_t limit = start + columns;
    std::size_t cut = 0;
    for (std::size_t i = limit - 1; i > start; --i) {
      if (unicode::is_white_space(chars[i])) {
        cut = i + 1;
        break;
      }
    }
    // The scan skips `start` itself, so it is tested here; either way the cut lies past `start`
    // and the loop advances.
    if (cut == 0) cut = unicode::is_white_space(chars[start]) ? start + 1 : limit;
    breaks.push_back(cut);
    if (n - cut <= columns) return breaks;
    start = cut;
  }
}

std::optional<std::size_t> ancho_ajuste_cols(float width, const MetricasEditor& metricas) {
  const float room = width - 20.0f;
  // The negated comparisons turn away NaN as well. Width 50 with 8-wide characters has room for
  // under 4 columns, raised to 8.
  if (!(room > 0.0f) || !(metricas.char_width > 0.01f)) return std::nullopt;
  return std::max<std::size_t>(saturate::floor_count(room / metricas.char_width), 8);
}

}  // namespace quorvel_widget_text_editor_core::geometria
