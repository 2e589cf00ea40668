// Rows of one line: where soft wrap breaks it, and the text and byte offsets of a row.
// Columns count characters; texts are valid UTF-8 (as every line read from a `Buffer` is).
#pragma once

#include "text_editor_core/geometria/medidor.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_widget_text_editor_core::geometria {

// One visual row: its line, its first column, and the first column of the next row when the
// line continues there.
struct RowOfLine {
  std::size_t line{0};
  std::size_t start_col{0};
  std::optional<std::size_t> next_col{};

  friend bool operator==(const RowOfLine&, const RowOfLine&) = default;
};

// The characters of the row, the line's trailing CRs and LFs left out.
[[nodiscard]] std::string texto_de_fila(std::string_view line_text, const RowOfLine& row);

// Byte offset of a column; the byte length when the column is at or past the end.
[[nodiscard]] std::size_t byte_de_columna(std::string_view text, std::size_t column) noexcept;

// The columns at which continuation rows start when the line (trailing CRs and LFs left out)
// is wrapped at `columns`. A row ends after its last white-space character that fits, else at
// the hard limit, so white space stays at the end of the row it ends. Empty when the line fits,
// and when `columns` is 0 (nothing can be wrapped into no room).
[[nodiscard]] std::vector<std::size_t> cortes_de_linea(std::string_view line_text,
                                                       std::size_t columns);

// The wrap width in columns for a view `width` pixels wide: nothing when no text fits beside
// the 20-pixel inset or the character width is unusable; else at least 8.
[[nodiscard]] std::optional<std::size_t> ancho_ajuste_cols(float width,
                                                           const MetricasEditor& metricas);

}  // namespace quorvel_widget_text_editor_core::geometria
