// Soft wrap, the row layout, scrolling and the pointer in pixels.
#include "text_editor/state.hpp"

#include <text_editor_core/plegado.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel_widget_text_editor::state {
namespace {

using quorvel_widget_text_editor_core::Extend;
using namespace quorvel_widget_text_editor::geometria;

// The metrics the wrap-aware key moves lay rows out with.
constexpr MetricasEditor KEY_METRICS{.font_size = 12.0f, .line_height = 16.8f, .char_width = 7.2f, .extra = 42.0f};

// A float as a count: NaN and negatives give 0, values past the range the largest count.
std::size_t to_count(double v) {
  // Written as a negated comparison because every comparison with NaN is false.
  if (!(v > 0)) return 0;
  // The largest count may round up when it becomes a double, so equality has to stop here too:
  // casting a value past the range is undefined.
  if (v >= static_cast<double>(std::numeric_limits<std::size_t>::max())) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(v);
}

// Has to run before the caret moves, since a new selection is anchored where the caret still
// stands. An anchor already set stays, so repeated extending moves grow one selection.
void anchor_rule(Cursor& c, bool extend) {
  if (!extend) {
    c.anchor.reset();
  } else if (!c.anchor) {
    c.anchor = c.caret;
  }
}

// The last column a caret may take on a row: before the next row's first column when the line
// continues, else the line's end.
std::size_t row_end_col(const RowOfLine& r, const Buffer& b) {
  // A row starting at 0 with next_col 10 gives 9, because column 10 already belongs to the next
  // row. The outer max keeps the result from falling before the row's own start.
  if (r.next_col) return std::max(*r.next_col > 0 ? *r.next_col - 1 : 0, r.start_col);
  return b.line_len_chars(r.line);
}

}  // namespace

// Moves by layout rows while keeping the horizontal offset. preferred_col is a column of the line,
// so the offset is its distance from the start of the current row: start 40 and preferred 47 give
// 7, and a target row starting at 80 aims at 87.
void mover_un_renglon(const Disposicion& layout, const Buffer& b, Cursor& c, int rows, bool extend) {
  anchor_rule(c, extend);
  std::size_t row = layout.fila_de_pos(c.caret.line, c.caret.col);
  std::size_t start = layout.linea_de_fila(row).start_col;
  std::size_t v = layout.visible_rows();
  std::size_t last = v > 0 ? v - 1 : 0;
  // A move up from the first row goes to the start of the text. From lower rows a move that is too
  // long stops on row 0 and keeps its offset.
  if (rows < 0 && row == 0) {
    c.caret = Pos{};
    c.preferred_col = 0;
    return;
  }
  // The same at the bottom: from the last row the caret goes to the end of the buffer's last line,
  // while a long move from above stops on the last row.
  if (rows > 0 && row >= last) {
    std::size_t l = b.len_lines() - 1;
    c.caret = Pos{.line = l, .col = b.line_len_chars(l)};
    c.preferred_col = c.caret.col;
    return;
  }
  std::size_t target;
  if (rows < 0) {
    // Widened before negating, as the smallest int has no positive counterpart.
    std::size_t up = static_cast<std::size_t>(-static_cast<long long>(rows));
    target = row > up ? row - up : 0;
  } else {
    target = std::min(row + static_cast<std::size_t>(rows), last);
  }
  RowOfLine t = layout.linea_de_fila(target);
  std::size_t pref = t.start_col + (c.preferred_col > start ? c.preferred_col - start : 0);
  c.caret = Pos{.line = t.line, .col = std::min(pref, row_end_col(t, b))};
  // The column aimed at is stored, not the one reached. If a short row stops the caret at 83
  // instead of 87, the next move still finds the offset 7.
  c.preferred_col = pref;
}

void borde_de_un_renglon(const Disposicion& layout, const Buffer& b, Cursor& c, bool towards_start, bool extend) {
  RowOfLine r = layout.linea_de_fila(layout.fila_de_pos(c.caret.line, c.caret.col));
  Extend ext = extend ? Extend::Yes : Extend::No;
  if (towards_start) {
    // The first row of a line, and below its last one, leave the whole move to the cursor's own
    // home and end. Only edges made by wrapping are handled here, with the anchor set before the
    // caret changes.
    if (r.start_col == 0) return c.move_home(b, ext);
    anchor_rule(c, extend);
    c.caret.col = r.start_col;
  } else {
    if (!r.next_col) return c.move_end(b, ext);
    anchor_rule(c, extend);
    c.caret.col = row_end_col(r, b);
  }
  c.preferred_col = c.caret.col;
}

void EditorState::set_ajuste(bool on) {
  if (on == ajuste) return;
  ajuste = on;
  // Dropping the key along with the map makes the next preparar_ajuste build again. Switching on
  // builds nothing here.
  if (!on) {
    mapa_ajuste.reset();
    clave_ajuste.valid = false;
  }
}

bool EditorState::alternar_ajuste() {
  set_ajuste(!ajuste);
  return ajuste;
}

// Brings mapa_ajuste up to date for this width and does nothing while the key still matches.
// disposicion only reads the map, so this has to run before a layout is taken from it.
void EditorState::preparar_ajuste(float width, const MetricasEditor& metricas) {
  std::uint64_t fingerprint = 0;
  for (std::size_t i = 0; i < pisos.size(); ++i) fingerprint += (i + 1) * static_cast<std::uint64_t>(pisos[i]);
  std::size_t lines = buffer.len_lines();
  // pisos counts only when it has one entry per line; a list of another length is ignored.
  bool per_line = pisos.size() == lines;
  auto key_matches = [&](std::size_t columns) {
    return clave_ajuste.valid && clave_ajuste.columns == columns && clave_ajuste.revision == revision &&
           clave_ajuste.lines == lines && clave_ajuste.pisos_fingerprint == fingerprint;
  };
  auto store = [&](SharedWrapMap map, std::size_t columns) {
    mapa_ajuste = std::move(map);
    clave_ajuste = WrapKey{.valid = true, .columns = columns, .revision = revision, .lines = lines,
                           .pisos_fingerprint = fingerprint};
  };
  if (ajuste) {
    scroll.x = 0;
    std::optional<std::size_t> columns = ancho_ajuste_cols(width, metricas);
    // With no column count the previous map and key stay as they are.
    if (!columns) return;
    if (key_matches(*columns)) return;
    std::vector<std::size_t> lens = buffer.line_lens();
    SharedWrapMap map = MapaAjuste::construir(*columns, lines, lens, buffer);
    // The floors need a map to sit on, so an identity map stands in when wrapping yields none.
    if (!map && per_line) map = MapaAjuste::identidad(lines);
    if (map && per_line) map = MapaAjuste::con_piso(map, pisos);
    // An empty map is stored with a valid key too, so an unchanged text is not measured again on
    // the next call.
    store(std::move(map), *columns);
    return;
  }
  if (per_line) {
    // Without wrapping there is no width to compare, so the key carries 0 columns.
    if (key_matches(0)) return;
    store(MapaAjuste::con_piso(MapaAjuste::identidad(lines), pisos), 0);
    return;
  }
  mapa_ajuste.reset();
  clave_ajuste.valid = false;
}

Disposicion EditorState::disposicion(const MetricasEditor& metricas) const {
  // The comparison also sends a NaN line height to 0.1.
  Disposicion base{.lineas = buffer.len_lines(), .alto_fila = metricas.line_height > 0.1f ? metricas.line_height : 0.1f};
  // Folds are laid over the wrapped layout, so the wrap map goes in first.
  Disposicion layout = base.con_ajuste(mapa_ajuste);
  if (!plegados.empty()) layout = layout.con_pliegues(tramos_plegados());
  return layout;
}

std::vector<TramoPlegado> EditorState::tramos_plegados() const {
  std::vector<TramoPlegado> out;
  if (plegados.empty()) return out;
  quorvel_widget_text_editor_core::LineAccessor lines = quorvel_widget_text_editor_core::lines_of(buffer);
  for (std::size_t header : plegados) {
    std::optional<quorvel_widget_text_editor_core::Plegable> region = quorvel_widget_text_editor_core::plegable_desde(buffer.len_lines(), lines, header);
    // The header stays visible: header 2 with a region ending at 4 gives desde 3 and hasta 4. A
    // header that no longer heads a region hides nothing.
    if (region && region->end > header) out.push_back(TramoPlegado{.desde = header + 1, .hasta = region->end});
  }
  return out;
}

bool EditorState::mover_renglones(int rows, bool extend) {
  // False tells the caller that no cursor was touched. Otherwise one layout, taken before the
  // first move, serves every cursor; the moves use its rows and columns, not its heights.
  if (!ajuste || !mapa_ajuste) return false;
  Disposicion layout = disposicion(KEY_METRICS);
  apply_move_all([&](Cursor& c) { mover_un_renglon(layout, buffer, c, rows, extend); });
  return true;
}

bool EditorState::borde_de_renglon(bool towards_start, bool extend) {
  if (!ajuste || !mapa_ajuste) return false;
  Disposicion layout = disposicion(KEY_METRICS);
  apply_move_all([&](Cursor& c) { borde_de_un_renglon(layout, buffer, c, towards_start, extend); });
  return true;
}

// ---- scrolling

void EditorState::scroll_by(std::int32_t rows) {
  long long last = static_cast<long long>(buffer.len_lines()) - 1;
  // Signed, so that a move above the top goes negative and is clamped: row 2 moved by -5 gives -3,
  // then 0. The clamp needs a buffer of at least one line.
  long long row = static_cast<long long>(std::min<std::size_t>(scroll.fila, static_cast<std::size_t>(last))) + rows;
  scroll.fila = static_cast<std::size_t>(std::clamp(row, 0LL, last));
  scroll.resto = 0;
}

void EditorState::ensure_caret_visible(std::size_t visible_lines) {
  if (visible_lines == 0) return;
  std::size_t line = cursor.caret.line;
  if (line < scroll.fila) {
    scroll.fila = line;
  } else if (line >= scroll.fila + visible_lines) {
    scroll.fila = line - visible_lines + 1;
  }
  scroll.fila = std::min(scroll.fila, buffer.len_lines() - 1);
  scroll.resto = 0;
}

void EditorState::desplazar_px(const Viewport& viewport, float px) {
  preparar_ajuste(viewport.ancho, viewport.metricas);
  scroll = viewport.desplazar_y(disposicion(viewport.metricas), px);
}

void EditorState::asegurar_caret_visible(const Viewport& viewport) {
  preparar_ajuste(viewport.ancho, viewport.metricas);
  Disposicion layout = disposicion(viewport.metricas);
  // Works with the caret's layout row instead of its line, so wrapped and folded text count
  // correctly.
  scroll = viewport.asegurar_fila_visible(layout, layout.fila_de_pos(cursor.caret.line, cursor.caret.col));
}

// ---- the pointer in pixels

Pos EditorState::pos_en(const Viewport& viewport, float x, float y) const {
  // Reads the wrap map as it stands, being const; the click and drag methods prepare it first. The
  // minimum keeps a zero or negative width from reaching the column arithmetic.
  Monoespaciada mono(std::max(viewport.metricas.char_width, 0.01f));
  return viewport.pos_en(disposicion(viewport.metricas), buffer, mono, x, y);
}

void EditorState::click_en(const Viewport& viewport, float x, float y) {
  click_en_at(viewport, x, y, std::chrono::steady_clock::now());
}

void EditorState::click_en_at(const Viewport& viewport, float x, float y, Instant at) {
  // Prepared before the lookup, so that the point is read against the rows of this viewport's
  // width.
  preparar_ajuste(viewport.ancho, viewport.metricas);
  Pos p = pos_en(viewport, x, y);
  register_click_at(p.line, p.col, at);
}

void EditorState::arrastrar_a(const Viewport& viewport, float x, float y) {
  preparar_ajuste(viewport.ancho, viewport.metricas);
  Pos p = pos_en(viewport, x, y);
  extend_selection_to(p.line, p.col);
}

// x and y name the point where the drag began and must stay exactly equal during it; dx and dy are
// steps since the last call, summed in drag. Another start point begins a new drag.
void EditorState::pointer_drag(const MetricasEditor& m, float x, float y, float dx, float dy) {
  auto line_at = [&](float py) {
    // An absurd offset or a zero line height gives a huge row count: stop at the largest line
    // rather than wrap around past it.
    const std::size_t rows = to_count(std::floor(std::max(py - 7.0f, 0.0f) / m.line_height));
    return rows > std::numeric_limits<std::size_t>::max() - scroll.fila ? std::numeric_limits<std::size_t>::max()
                                                                         : scroll.fila + rows;
  };
  // Columns round to the nearest gap between characters while lines round down: at width 7.2, px
  // 24 is 1.94 and gives 2, but at height 16.8, py 40 is 1.96 and gives 1.
  auto col_at = [&](float px) { return to_count(std::round(std::max(px - 10.0f, 0.0f) / m.char_width)); };
  if (!drag.active || drag.x != x || drag.y != y) {
    set_caret_at(line_at(y), col_at(x));
    drag = DragState{.active = 1, .x = x, .y = y, .dx = 0, .dy = 0};
  }
  drag.dx += dx;
  drag.dy += dy;
  // The line is limited first, because the column limit depends on that line's length.
  std::size_t line = std::min(line_at(y + drag.dy), buffer.len_lines() - 1);
  std::size_t col = std::min(col_at(x + drag.dx), buffer.line_len_chars(line));
  // Set before the caret moves, and only once, so the selection keeps its origin for the whole
  // drag.
  if (!cursor.anchor) cursor.anchor = cursor.caret;
  cursor.caret = Pos{.line = line, .col = col};
  cursor.preferred_col = col;
}

}  // namespace quorvel_widget_text_editor::state
