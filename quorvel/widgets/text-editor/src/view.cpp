/*
 * Maps lines of text to the screen rows that show them, where a wrapped line takes several rows. A
 * Ventana is a stretch of filas rows of its disposicion starting at primera; its methods add
 * primera to reach a layout row and subtract it to come back. The *_de_fila functions cut the
 * colour runs or spans of a line to one row and count them from the row's start, or return them
 * unchanged when the row covers the line.
 */
#include "text_editor/view.hpp"

#include <text_editor_core/plegado.hpp>
#include <unicode/line_break.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel_widget_text_editor::view {
namespace {

using geometria::byte_de_columna;

// Stands for the end of a line's last row, which has no next column, so clip leaves the ends there
// as they are.
constexpr std::size_t NO_END = std::numeric_limits<std::size_t>::max();

// Cuts [start, end) items to [from, to), re-based to `from`; empty ones are dropped.
template <class T>
std::vector<T> clip(const std::vector<T>& items, std::size_t from, std::size_t to) {
  std::vector<T> out;
  for (const T& item : items) {
    // With from 5 and to 12, an item [3, 9) becomes [0, 4).
    const std::size_t a = std::max(item.start, from);
    const std::size_t b = std::min(item.end, to);
    if (a >= b) continue;
    T cut = item;
    cut.start = a - from;
    cut.end = b - from;
    out.push_back(std::move(cut));
  }
  return out;
}

std::uint8_t to_byte(float v) {
  // NaN goes first: clamp would let it through, and casting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  const float scaled = std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f);
  return static_cast<std::uint8_t>(scaled);
}

}  // namespace

std::pair<std::size_t, std::size_t> Ventana::rango_lineas() const noexcept {
  // Without this, filas - 1 would wrap around.
  if (filas == 0) return {0, 0};
  return {linea_de(0), linea_de(filas - 1)};
}

RowOfLine Ventana::fila_de(std::size_t i) const noexcept {
  return disposicion.linea_de_fila(primera + i);
}

std::optional<WindowPlace> Ventana::ubicar(std::size_t line, std::size_t column) const noexcept {
  if (disposicion.esta_oculta(line)) return std::nullopt;
  const std::size_t row = disposicion.fila_de_pos(line, column);
  if (row < primera || row - primera >= filas) return std::nullopt;
  const RowOfLine desc = disposicion.linea_de_fila(row);
  return WindowPlace{.row = row - primera, .column = column > desc.start_col ? column - desc.start_col : 0};
}

std::vector<TramoFila> Ventana::tramos(std::size_t line, std::size_t desde, std::size_t hasta) const {
  std::vector<TramoFila> out;
  if (desde >= hasta || disposicion.esta_oculta(line)) return out;
  const std::size_t first = disposicion.fila_de_pos(line, desde);
  // hasta is exclusive, so its last column is looked up. With rows starting at 0, 10 and 20, the
  // range 5 to 20 ends on the second row and gives 5 to 10 and 0 to 10.
  const std::size_t last = disposicion.fila_de_pos(line, hasta - 1);
  for (std::size_t row = first; row <= last; ++row) {
    const RowOfLine desc = disposicion.linea_de_fila(row);
    if (desc.line != line) break;
    const std::size_t a = std::max(desde, desc.start_col);
    const std::size_t b = std::min(hasta, desc.next_col.value_or(hasta));
    if (a < b && row >= primera && row - primera < filas)
      out.push_back(TramoFila{.fila = row - primera, .desde = a - desc.start_col, .hasta = b - desc.start_col,
                              .fin_de_linea = !desc.next_col});
  }
  return out;
}

std::vector<ColorRun> runs_de_fila(const std::vector<ColorRun>& runs, std::string_view line_text,
                                   const RowOfLine& row) {
  if (covers_line(row)) return runs;
  const std::string_view text = unicode::without_final_break(line_text);
  // Runs count bytes and rows count columns, so the row's edges are converted before the cut. The
  // last row stops before the line's final break.
  const std::size_t from = byte_de_columna(text, row.start_col);
  const std::size_t to = row.next_col ? byte_de_columna(text, *row.next_col) : text.size();
  return clip(runs, from, to);
}

std::vector<Span> spans_de_fila(const std::vector<Span>& spans, const RowOfLine& row) {
  if (covers_line(row)) return spans;
  return clip(spans, row.start_col, row.next_col.value_or(NO_END));
}

std::vector<StyledSpan> styled_de_fila(const std::vector<StyledSpan>& spans, const RowOfLine& row) {
  if (covers_line(row)) return spans;
  return clip(spans, row.start_col, row.next_col.value_or(NO_END));
}

std::size_t sangria_efectiva(const EditorState& state, std::size_t line) {
  const std::size_t lowest = line > 64 ? line - 64 : 0;
  for (std::size_t l = line;; --l) {
    // A blank line, whatever its break, takes the indentation of the one above.
    if (const std::optional<std::size_t> width = quorvel_widget_text_editor_core::sangria(state.buffer.line(l))) return *width;
    if (l == lowest) return 0;
  }
}

vector::Color with_alpha(vector::Color color, float factor) noexcept {
  factor = std::clamp(std::isnan(factor) ? 0.0f : factor, 0.0f, 1.0f);
  constexpr float UNIT = 0.003921569f;
  const std::uint8_t a8 = to_byte(color.a);
  // The cast below truncates, unlike to_byte: full alpha at factor 0.5 is 127.5 and gives 127.
  const float scaled = std::clamp(factor * static_cast<float>(a8), 0.0f, 255.0f);
  return vector::Color{.r = to_byte(color.r) * UNIT, .g = to_byte(color.g) * UNIT,
                       .b = to_byte(color.b) * UNIT, .a = static_cast<float>(static_cast<std::uint8_t>(scaled)) * UNIT};
}

}  // namespace quorvel_widget_text_editor::view
