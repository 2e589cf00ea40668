/*
 * Converts between lines and columns of a text and the rows of equal height that show it, with
 * long lines wrapped by `mapa` and folded runs of lines, `tramos`, taking no rows. `con_ajuste`
 * and `con_pliegues` return a changed copy and end in `reindexar`, which builds four tables
 * parallel to `tramos`. `fila_de_pos` and `linea_de_fila` search those tables, so they must be
 * rebuilt whenever the map or the folds change. Rows come in two counts, unfolded ones as in
 * `mapa` and visible ones with the folded rows taken away.
 */
#include "text_editor_core/geometria/disposicion.hpp"

#include "saturate.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel_widget_text_editor_core::geometria {

using saturate::sub;

Disposicion Disposicion::con_ajuste(SharedWrapMap map) const {
  Disposicion out = *this;
  // A map made for another number of lines would give wrong rows, so it is dropped and each line
  // takes one row.
  out.mapa = map && map->lineas == lineas ? std::move(map) : nullptr;
  out.reindexar();
  return out;
}

Disposicion Disposicion::con_pliegues(std::vector<TramoPlegado> runs) const {
  Disposicion out = *this;
  std::erase_if(runs, [&](const TramoPlegado& r) {
    return r.desde > r.hasta || r.desde < 1 || r.desde >= lineas;
  });
  for (TramoPlegado& r : runs) r.hasta = std::min(r.hasta, lineas - 1);
  std::stable_sort(runs.begin(), runs.end(),
                   [](const TramoPlegado& a, const TramoPlegado& b) { return a.desde < b.desde; });
  out.tramos.clear();
  for (const TramoPlegado& r : runs) {
    if (!out.tramos.empty() && r.desde <= saturate::add(out.tramos.back().hasta, 1))
      out.tramos.back().hasta = std::max(out.tramos.back().hasta, r.hasta);
    else
      out.tramos.push_back(r);
  }
  out.reindexar();
  return out;
}

// Gives the unfolded row where a line starts. `line` may equal `lineas`, which gives the end of
// the last line's rows, as `reindexar` needs for a fold that reaches the text's end.
std::size_t Disposicion::row_of_line_start(std::size_t line) const noexcept {
  line = std::min(line, lineas);
  if (!mapa) return line;
  const auto& first = mapa->primera_fila;
  if (first.empty()) return 0;
  return first[std::min(line, first.size() - 1)];
}

// For each fold, stores the rows hidden by earlier folds, its first unfolded row, its own count of
// rows and the visible rows above it. Without wrapping, folds 2–3 and 6–8 give `ocultas_antes` {0,
// 2}, `fila_inicio` {2, 6}, `filas_ocultas` {2, 3} and `fila_visible` {2, 4}.
void Disposicion::reindexar() {
  const std::size_t n = tramos.size();
  ocultas_antes.assign(n, 0);
  fila_inicio.assign(n, 0);
  filas_ocultas.assign(n, 0);
  fila_visible.assign(n, 0);
  std::size_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t m = row_of_line_start(tramos[i].desde);
    const std::size_t o = row_of_line_start(saturate::add(tramos[i].hasta, 1));
    ocultas_antes[i] = sum;
    fila_inicio[i] = m;
    filas_ocultas[i] = sub(o, m);
    fila_visible[i] = sub(m, sum);
    sum = saturate::add(sum, sub(o, m));
  }
}

std::size_t Disposicion::total_rows() const noexcept {
  return mapa ? mapa->total_rows() : lineas;
}

std::size_t Disposicion::hidden_rows() const noexcept {
  if (ocultas_antes.empty() || filas_ocultas.empty()) return 0;
  return saturate::add(ocultas_antes.back(), filas_ocultas.back());
}

std::size_t Disposicion::visible_rows() const noexcept { return sub(total_rows(), hidden_rows()); }

std::size_t Disposicion::filas() const noexcept { return std::max<std::size_t>(visible_rows(), 1); }

float Disposicion::alto_total() const noexcept { return alto_fila * static_cast<float>(filas()); }

float Disposicion::y_de(std::size_t row) const noexcept {
  // `filas()` itself is allowed as a row and gives the bottom edge of the last one.
  return alto_fila * static_cast<float>(std::min(row, filas()));
}

std::size_t Disposicion::fila_en_y(float y) const noexcept {
  // Written as a negation so that a NaN gives row 0 too, like a `y` above the text.
  if (!(y > 0.0f)) return 0;
  // The small addition makes up for rounding in the division: a quotient of 2.99995 counts as row
  // 3, not 2.
  return std::min(saturate::floor_count(y / alto_fila + 0.0001f), sub(visible_rows(), 1));
}

std::optional<TramoPlegado> Disposicion::pliegue_que_oculta(std::size_t line) const noexcept {
  auto after = std::upper_bound(tramos.begin(), tramos.end(), line,
                                [](std::size_t l, const TramoPlegado& r) { return l < r.desde; });
  if (after == tramos.begin()) return std::nullopt;
  // The last run starting at or before the line is the only one that can hold it, since the runs
  // are sorted and do not overlap.
  const TramoPlegado& run = *std::prev(after);
  if (line > run.hasta) return std::nullopt;
  return run;
}

bool Disposicion::esta_oculta(std::size_t line) const noexcept {
  return pliegue_que_oculta(line).has_value();
}

std::size_t Disposicion::fila_de_pos(std::size_t line, std::size_t column) const noexcept {
  // 1. Clamp the line; a hidden line shows as its header.
  line = std::min(line, sub(lineas, 1));
  if (auto run = pliegue_que_oculta(line)) {
    line = run->desde - 1;
    column = 0;
  }
  // 2. The unfolded row: the line's last row starting at or before the column.
  std::size_t row = line;
  if (mapa && line + 1 < mapa->primera_fila.size()) {
    const std::size_t first = mapa->primera_fila[line];
    const std::size_t end = std::min<std::size_t>(mapa->primera_fila[line + 1], mapa->inicio.size());
    if (first < end) {
      auto begin = mapa->inicio.begin();
      // The search starts after the line's first row, so the result is never before it. With rows
      // 10, 11 and 12 starting at columns 0, 40 and 80, column 40 finds row 12 and steps back to
      // 11.
      auto it = std::upper_bound(begin + static_cast<std::ptrdiff_t>(first + 1),
                                 begin + static_cast<std::ptrdiff_t>(end), column,
                                 [](std::size_t c, std::uint32_t start) { return c < start; });
      row = static_cast<std::size_t>(it - begin) - 1;
    } else {
      row = first;
    }
  }
  // 3. Take away the rows hidden above it.
  auto after = std::upper_bound(fila_inicio.begin(), fila_inicio.end(), row);
  if (after != fila_inicio.begin()) {
    const std::size_t i = static_cast<std::size_t>(after - fila_inicio.begin()) - 1;
    const std::size_t inside = row - fila_inicio[i];
    row = sub(row, saturate::add(ocultas_antes[i], std::min(inside, filas_ocultas[i])));
  }
  // 4. Never past the last visible row.
  return std::min(row, sub(visible_rows(), 1));
}

RowOfLine Disposicion::linea_de_fila(std::size_t row) const noexcept {
  row = std::min(row, sub(visible_rows(), 1));
  auto after = std::upper_bound(fila_visible.begin(), fila_visible.end(), row);
  if (after != fila_visible.begin()) {
    const std::size_t i = static_cast<std::size_t>(after - fila_visible.begin()) - 1;
    row = std::min(saturate::add(row, saturate::add(ocultas_antes[i], filas_ocultas[i])),
                   sub(total_rows(), 1));
  }
  return linea_de_fg(lineas, mapa.get(), row);
}

RowOfLine Disposicion::linea_de_fg(std::size_t line_count, const MapaAjuste* map,
                                   std::size_t row) noexcept {
  // Without a usable map a row is a line, and the columns keep their defaults.
  if (!map || map->primera_fila.size() < 2 || map->inicio.empty())
    return RowOfLine{.line = std::min(row, sub(line_count, 1))};
  const auto& first = map->primera_fila;
  row = std::min(row, map->inicio.size() - 1);
  // The last line whose first row is at or before the row.
  auto after = std::upper_bound(first.begin(), first.end() - 1, row);
  const std::size_t line = after == first.begin() ? 0 : static_cast<std::size_t>(after - first.begin()) - 1;
  RowOfLine out{.line = line, .start_col = map->inicio[row]};
  if (line + 1 < first.size() && row + 1 < first[line + 1] && row + 1 < map->inicio.size())
    out.next_col = map->inicio[row + 1];
  return out;
}

}  // namespace quorvel_widget_text_editor_core::geometria
