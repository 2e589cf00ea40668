/*
 * Converts between a scroll position, held as a row plus the pixels scrolled past its top, and a
 * vertical offset in a document whose rows share the height alto_fila. Scrolling and revealing a
 * row both take the current offset from top_of, do their arithmetic and clamping on it, and let
 * desde_y split the result into row and remainder again. These methods are const and return a new
 * position, so the caller has to store it.
 */
#include "text_editor_core/geometria/viewport.hpp"

#include "saturate.hpp"

#include <algorithm>

namespace quorvel_widget_text_editor_core::geometria {
namespace {

constexpr float LEFT_INSET = 10.0f;
constexpr float TOP_INSET = 7.0f;
constexpr std::size_t ROWS_WITHOUT_HEIGHT = 200;

float as_float(std::size_t n) { return static_cast<float>(n); }

// The row at document offset y (already at least 0).
std::size_t row_at(float y, const Disposicion& layout) {
  // Written as a negated comparison so that NaN also lands on row 0.
  if (!(y > 0.0f)) return 0;
  // The small addition keeps an offset that rounding left just short of a row's top from falling
  // into the row before.
  return std::min(saturate::floor_count(y / layout.alto_fila + 0.0001f),
                  saturate::sub(layout.visible_rows(), 1));
}

// Top offset of the first visible row of `d`.
float top_of(const Desplazamiento& d, const Disposicion& layout) {
  return as_float(std::min(layout.filas(), d.fila)) * layout.alto_fila + d.resto;
}

}  // namespace

Desplazamiento Desplazamiento::desde_y(float y, float x, const Disposicion& layout) noexcept {
  y = std::max(saturate::finite_or_zero(y), 0.0f);
  const std::size_t fila = row_at(y, layout);
  const float resto = y - as_float(std::min(layout.filas(), fila)) * layout.alto_fila;
  // row_at can round up past y, which makes the remainder negative: with rows of 20, y = 59.999
  // gives row 3 and -0.001, stored as 0.
  return Desplazamiento{.fila = fila, .resto = std::max(saturate::finite_or_zero(resto), 0.0f), .x = x};
}

float Desplazamiento::y_documento(const Disposicion& layout) const noexcept {
  return resto + layout.alto_fila * as_float(std::min(fila, layout.filas()));
}

// Going through the offset carries a remainder taller than a row into the row number: row 2 with
// 50 left over, at height 20, is offset 90, so row 4 with 10.
Desplazamiento Desplazamiento::normalizar(const Disposicion& layout) const noexcept {
  return desde_y(std::max(top_of(*this, layout), 0.0f), x, layout);
}

Viewport Viewport::por_lineas(std::size_t line_count, const MetricasEditor& metricas) {
  return Viewport{.alto = as_float(std::max<std::size_t>(line_count, 1)) * metricas.line_height,
                  .metricas = metricas};
}

float Viewport::visible_height(const Disposicion& layout) const noexcept {
  return alto > 0.0f ? alto : as_float(ROWS_WITHOUT_HEIGHT) * layout.alto_fila;
}

float Viewport::max_y(const Disposicion& layout) const noexcept {
  const float room = as_float(layout.filas()) * layout.alto_fila - visible_height(layout);
  return room > 0.0f ? room : 0.0f;
}

std::size_t Viewport::filas_completas(const Disposicion& layout) const noexcept {
  if (!(alto > 0.0f)) return ROWS_WITHOUT_HEIGHT;
  return std::max<std::size_t>(saturate::floor_count(alto / layout.alto_fila), 1);
}

std::size_t Viewport::filas_a_materializar(const Disposicion& layout) const noexcept {
  // Two more than fit whole, for the rows cut at the top and bottom: a height of 110 holds five
  // rows of 20, but scrolled 15 into a row it touches seven.
  return saturate::add(filas_completas(layout), 2);
}

VisibleRange Viewport::rango_visible(const Disposicion& layout) const noexcept {
  const Desplazamiento at = desplazamiento.normalizar(layout);
  const std::size_t first = std::min(at.fila, saturate::sub(layout.visible_rows(), 1));
  const std::size_t end =
      std::min(layout.filas(), saturate::add(first, filas_a_materializar(layout)));
  return VisibleRange{.first = first, .end = end, .offset = -at.resto};
}

Desplazamiento Viewport::desplazar_y(const Disposicion& layout, float dy) const noexcept {
  const float y = top_of(desplazamiento, layout) + saturate::finite_or_zero(dy);
  return Desplazamiento::desde_y(std::clamp(saturate::finite_or_zero(y), 0.0f, max_y(layout)),
                                 desplazamiento.x, layout);
}

// A row already inside the margins leaves the offset alone. With rows of 20, a height of 100 and a
// margin of one row, revealing row 7 from offset 0 gives 20 + 140 + 20 - 100 = 80.
Desplazamiento Viewport::asegurar_fila_visible(const Disposicion& layout,
                                               std::size_t row) const noexcept {
  const float h = layout.alto_fila;
  const float height = visible_height(layout);
  // 1. Where the view and the row stand now.
  const float current = top_of(desplazamiento, layout);
  const float row_top = as_float(std::min(layout.filas(), row)) * h;
  const float margin = margen * h;
  // 2. Scroll up to the row's top, or down just enough to show its bottom.
  float top = row_top - margin < current ? row_top - margin
                                         : std::max(current, margin + row_top + h - height);
  // 3. Within the document.
  const float limit = std::max(as_float(layout.filas()) * h - height, 0.0f);
  // Near either end the document's bounds win over the margin: row 0 asks for a negative top and
  // gets 0.
  top = std::clamp(saturate::finite_or_zero(top), 0.0f, limit);
  return Desplazamiento::desde_y(top, desplazamiento.x, layout);
}

Pos Viewport::pos_en(const Disposicion& layout, const Buffer& buffer, const MedidorTexto& medidor,
                     float x, float y) const {
  // 1. The visible row under the point.
  const float doc_y =
      std::max(saturate::finite_or_zero(y - TOP_INSET + top_of(desplazamiento, layout)), 0.0f);
  const RowOfLine row = layout.linea_de_fila(row_at(doc_y, layout));
  // 2. The column inside that row's text.
  const std::string text = texto_de_fila(buffer.line(row.line), row);
  // Undoes the drawing offset: the inset comes off and the horizontal scroll goes back on, with
  // points left of the text counting as its start.
  const float row_x = std::max(saturate::finite_or_zero(desplazamiento.x + x - LEFT_INSET), 0.0f);
  // 3. As a column of the line, never past the row's end.
  std::size_t col = saturate::add(row.start_col, medidor.columna_en_x(text, row_x));
  if (row.next_col) col = std::min(col, *row.next_col);
  return Pos{.line = row.line, .col = col};
}

}  // namespace quorvel_widget_text_editor_core::geometria
