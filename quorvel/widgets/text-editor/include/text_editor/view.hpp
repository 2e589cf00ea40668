// Pieces from which a multi-line editor view is drawn: a window of visible rows over a layout,
// colour runs, highlight spans and styled spans clipped to one visual row, the effective
// indentation of a line, an alpha helper and the default editor palette.
//
// Pure functions of their inputs; nothing here keeps state or fails (lookups clamp).
#pragma once

#include "text_editor/state.hpp"

#include "text_editor/geometria.hpp"
#include <text_editor_core/highlight/span.hpp>
#include <vector/brush.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel_widget_text_editor::view {

using geometria::Disposicion;
using geometria::RowOfLine;
using quorvel_widget_text_editor_core::highlight::Span;
using state::EditorState;

// The part of a text range on one visible row: columns [desde, hasta) of the row.
struct TramoFila {
  std::size_t fila{0};  // row inside the window
  std::size_t desde{0};
  std::size_t hasta{0};
  bool fin_de_linea{false};  // the row is the last of its line

  friend bool operator==(const TramoFila&, const TramoFila&) = default;
};

// A position inside the window: its row there and its column inside that row.
struct WindowPlace {
  std::size_t row{0};
  std::size_t column{0};

  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// Rows [primera, primera + filas) of a layout, which must outlive the window.
struct Ventana {
  const Disposicion& disposicion;
  std::size_t primera{0};
  std::size_t filas{0};

  // Lines of the first and last visible rows; (0, 0) for an empty window.
  [[nodiscard]] std::pair<std::size_t, std::size_t> rango_lineas() const noexcept;
  [[nodiscard]] RowOfLine fila_de(std::size_t i) const noexcept;
  [[nodiscard]] std::size_t linea_de(std::size_t i) const noexcept { return fila_de(i).line; }
  // Nothing when the line is folded away or its row is outside the window.
  [[nodiscard]] std::optional<WindowPlace> ubicar(std::size_t line, std::size_t column) const noexcept;
  // The visible pieces of columns [desde, hasta) of a line, row by row.
  [[nodiscard]] std::vector<TramoFila> tramos(std::size_t line, std::size_t desde,
                                              std::size_t hasta) const;
};

// Bytes [start, end) of a line in one colour.
struct ColorRun {
  std::size_t start{0};
  std::size_t end{0};
  vector::Color color{};

  friend bool operator==(const ColorRun&, const ColorRun&) = default;
};

// Columns [start, end) with style attributes that row clipping carries along unchanged.
struct StyledSpan {
  std::size_t start{0};
  std::size_t end{0};
  std::optional<std::string> text{};
  vector::Color color{};
  std::optional<vector::Color> background{};
  std::optional<vector::Color> underline{};
  std::uint8_t weight{0};
  std::uint8_t slant{0};
  std::uint8_t decoration{0};

  friend bool operator==(const StyledSpan&, const StyledSpan&) = default;
};

// Whether the row is its line's only row.
[[nodiscard]] constexpr bool covers_line(const RowOfLine& row) noexcept {
  return row.start_col == 0 && !row.next_col;
}

// The runs of `line_text` (a line with or without its break) cut to the row's bytes and
// re-based to the row's first byte; unchanged when the row covers its line.
[[nodiscard]] std::vector<ColorRun> runs_de_fila(const std::vector<ColorRun>& runs,
                                                 std::string_view line_text, const RowOfLine& row);
// Spans cut to the row's columns and re-based to its first column; unchanged when the row
// covers its line.
[[nodiscard]] std::vector<Span> spans_de_fila(const std::vector<Span>& spans, const RowOfLine& row);
[[nodiscard]] std::vector<StyledSpan> styled_de_fila(const std::vector<StyledSpan>& spans,
                                                     const RowOfLine& row);

// The indentation in columns of the line, or of the nearest non-blank line above it within 64
// lines (0 when there is none): a space counts 1, a tab moves to the next multiple of 4, and a
// line of blanks alone is blank whatever break ends it, as for folding.
[[nodiscard]] std::size_t sangria_efectiva(const EditorState& state, std::size_t line);

// The colour with its channels rounded to bytes and its alpha byte scaled by `factor`
// (clamped to [0, 1]).
[[nodiscard]] vector::Color with_alpha(vector::Color color, float factor) noexcept;

// The default colours of an editor view.
struct EditorPalette {
  vector::Color background{vector::Color::rgba8(16, 20, 28)};
  vector::Color gutter{vector::Color::rgba8(22, 26, 36)};
  vector::Color selection{vector::Color::rgba8(58, 78, 128)};
  vector::Color current_line{vector::Color::rgba8(18, 22, 30)};
  vector::Color text{vector::Color::rgba8(214, 222, 232)};
  vector::Color line_number{vector::Color::rgba8(140, 152, 170)};
  vector::Color current_line_number{vector::Color::rgba8(214, 222, 232)};
  vector::Color caret{vector::Color::rgba8(110, 140, 220)};
  vector::Color indent_guide{vector::Color::rgba8(54, 64, 86)};
  vector::Color fold_marker{vector::Color::rgba8(54, 64, 86)};
  vector::Color error{vector::Color::rgba8(220, 110, 110)};
  vector::Color warning{vector::Color::rgba8(229, 192, 123)};
  vector::Color info{vector::Color::rgba8(97, 175, 239)};
  vector::Color muted{vector::Color::rgba8(140, 152, 170)};

  friend bool operator==(const EditorPalette&, const EditorPalette&) = default;
};

}  // namespace quorvel_widget_text_editor::view
