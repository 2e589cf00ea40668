// The row layout of one moment: the text's lines, an optional wrap map and the folded runs of
// hidden lines, mapped between (line, column) positions, visible rows and y offsets.
//
// Rows are counted three ways: T, the rows of the unfolded text (the map's total, else one per
// line); H, the rows hidden by folds; V = T - H visible rows (`visible_rows`, possibly 0) and
// V1 = max(V, 1) (`filas`). Every lookup clamps its argument; no operation fails. A layout is a
// plain value: the `con_*` operations return a new one.
#pragma once

#include "text_editor_core/geometria/filas.hpp"
#include "text_editor_core/geometria/mapa_ajuste.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace quorvel_widget_text_editor_core::geometria {

// Lines `desde` to `hasta`, both included, hidden under the header line `desde` - 1.
struct TramoPlegado {
  std::size_t desde{0};
  std::size_t hasta{0};

  friend bool operator==(const TramoPlegado&, const TramoPlegado&) = default;
};

struct Disposicion {
  // Merged runs, ascending; the four lists below hold one entry per run.
  std::vector<TramoPlegado> tramos{};
  std::vector<std::size_t> ocultas_antes{};  // rows hidden by all earlier runs
  std::vector<std::size_t> fila_inicio{};    // unfolded row of the run's first line
  std::vector<std::size_t> filas_ocultas{};  // rows the run hides
  std::vector<std::size_t> fila_visible{};   // visible row at which the run starts
  std::size_t lineas{0};
  SharedWrapMap mapa{};
  float alto_fila{0.0f};

  // The layout with `map`, dropped when it was built for another line count.
  [[nodiscard]] Disposicion con_ajuste(SharedWrapMap map) const;
  // The layout with these runs: runs that are empty, start at line 0 or past the text are
  // dropped, ends are capped at the last line, and touching or overlapping runs merge.
  [[nodiscard]] Disposicion con_pliegues(std::vector<TramoPlegado> runs) const;

  [[nodiscard]] std::size_t total_rows() const noexcept;    // T
  [[nodiscard]] std::size_t hidden_rows() const noexcept;   // H
  [[nodiscard]] std::size_t visible_rows() const noexcept;  // V
  [[nodiscard]] std::size_t filas() const noexcept;         // V1

  [[nodiscard]] float alto_total() const noexcept;
  [[nodiscard]] float y_de(std::size_t row) const noexcept;
  [[nodiscard]] std::size_t fila_en_y(float y) const noexcept;

  [[nodiscard]] bool esta_oculta(std::size_t line) const noexcept;
  [[nodiscard]] std::optional<TramoPlegado> pliegue_que_oculta(std::size_t line) const noexcept;

  // The visible row of a position; a hidden line maps to its header's first row.
  [[nodiscard]] std::size_t fila_de_pos(std::size_t line, std::size_t column) const noexcept;
  [[nodiscard]] std::size_t fila_de_linea(std::size_t line) const noexcept {
    return fila_de_pos(line, 0);
  }
  [[nodiscard]] RowOfLine linea_de_fila(std::size_t row) const noexcept;
  // The row description of an unfolded row.
  [[nodiscard]] static RowOfLine linea_de_fg(std::size_t line_count, const MapaAjuste* map,
                                             std::size_t row) noexcept;

 private:
  void reindexar();
  // Unfolded row of the start of line `line` (capped at `lineas`).
  [[nodiscard]] std::size_t row_of_line_start(std::size_t line) const noexcept;
};

}  // namespace quorvel_widget_text_editor_core::geometria
