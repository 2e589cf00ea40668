/*
 * Builds maps from text lines to the display rows they take up. inicio has one entry per row, the
 * offset in its line where the row starts, and primera_fila has each line's first index into
 * inicio plus a closing total, so line i owns the rows from primera_fila[i] up to primera_fila[i +
 * 1]. Maps come from wrapping or from one row per line, and con_piso derives a padded copy.
 */
#include "text_editor_core/geometria/mapa_ajuste.hpp"

#include "text_editor_core/geometria/filas.hpp"

#include "saturate.hpp"

namespace quorvel_widget_text_editor_core::geometria {

SharedWrapMap MapaAjuste::construir(std::size_t columns, std::size_t line_count,
                                       std::span<const std::size_t> line_lengths,
                                       const Buffer& buffer) {
  if (columns == 0 || line_count == 0) return nullptr;
  auto map = std::make_shared<MapaAjuste>();
  map->columnas = columns;
  map->lineas = line_count;
  map->primera_fila.reserve(line_count + 1);
  map->inicio.reserve(line_count);
  bool split = false;
  // With 10 columns, lengths 5 and 25 and cuts at 10 and 20, inicio becomes 0, 0, 10, 20 and
  // primera_fila 0, 1, 4.
  for (std::size_t line = 0; line < line_count; ++line) {
    map->primera_fila.push_back(saturate::to_u32(map->inicio.size()));
    map->inicio.push_back(0);
    const std::size_t len = line < line_lengths.size() ? line_lengths[line] : 0;
    if (len <= columns) continue;
    for (std::size_t cut : cortes_de_linea(buffer.line(line), columns)) {
      map->inicio.push_back(saturate::to_u32(cut));
      split = true;
    }
  }
  map->primera_fila.push_back(saturate::to_u32(map->inicio.size()));
  // Null also means that no line wraps; identidad gives an explicit map for that case, which
  // con_piso can pad.
  if (!split) return nullptr;
  return map;
}

SharedWrapMap MapaAjuste::identidad(std::size_t line_count) {
  if (line_count == 0) return nullptr;
  auto map = std::make_shared<MapaAjuste>();
  map->lineas = line_count;
  map->primera_fila.resize(line_count + 1);
  for (std::size_t i = 0; i <= line_count; ++i) map->primera_fila[i] = saturate::to_u32(i);
  map->inicio.assign(line_count, 0);
  return map;
}

SharedWrapMap MapaAjuste::con_piso(const SharedWrapMap& map,
                                      std::span<const std::size_t> min_rows) {
  // A map that does not fit min_rows comes back as the same shared object, unpadded.
  if (!map || min_rows.size() != map->lineas || map->primera_fila.size() != map->lineas + 1)
    return map;
  auto out = std::make_shared<MapaAjuste>();
  out->columnas = map->columnas;
  out->lineas = map->lineas;
  out->primera_fila.reserve(map->lineas + 1);
  for (std::size_t line = 0; line < map->lineas; ++line) {
    out->primera_fila.push_back(saturate::to_u32(out->inicio.size()));
    const std::size_t first = map->primera_fila[line];
    const std::size_t end = std::min<std::size_t>(map->primera_fila[line + 1], map->inicio.size());
    for (std::size_t row = first; row < end; ++row) out->inicio.push_back(map->inicio[row]);
    // Filler follows the line's real rows: one row with a minimum of 3 gets two fillers, and a
    // line already at its minimum gets none.
    for (std::size_t rows = end > first ? end - first : 0; rows < min_rows[line]; ++rows)
      out->inicio.push_back(FILLER);
  }
  out->primera_fila.push_back(saturate::to_u32(out->inicio.size()));
  return out;
}

}  // namespace quorvel_widget_text_editor_core::geometria
