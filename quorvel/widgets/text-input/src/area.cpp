/*
 * Wraps the text of a multi-line field into visual rows and maps between those rows, caret
 * positions and pixels. Rows are built anew from the text, box width and metrics at each use, so a
 * row index goes stale as soon as one of them changes. Pointer events pass through line_col_at,
 * plain arrows, Home and End through caret_vrow, and other keys and IME input go on to the state's
 * own handlers. Columns count characters of a logical line, not bytes. Vertical moves share
 * x_preferida, the x they aim for, and other caret operations here clear it.
 */
#include "text_input/area.hpp"

#include "text_input/medir.hpp"

#include <quorvel_text/typesetter.hpp>
#include <rope/utf8.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel_widget_text_input::area {
namespace {

using quorvel_widget_text_editor_core::Pos;

// The views point into `text`, which must outlive them. A final line feed yields one more empty
// line: "a\n" gives "a" and "", and an empty text gives one empty line, so the result is never
// empty.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
}

// Columns become byte offsets here. The test on b keeps a reversed range from wrapping the
// unsigned length around, and gives an empty view instead.
std::string_view chars(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t a = rope::utf8::byte_of_char(text, from);
  std::size_t b = rope::utf8::byte_of_char(text, to);
  return text.substr(a, b > a ? b - a : 0);
}

// Where the row starting at i ends in a line of n characters that does not fit whole.
std::size_t row_end(std::string_view line, std::size_t i, std::size_t n, float w, const Metricas& m) {
  auto fits = [&](std::size_t p) { return seg_width(line, i, p, m) <= w; };
  // When the rest fits it is taken whole, before the search for a space, so a line's last row is
  // not broken at its last space.
  if (fits(n)) return n;
  // Largest fitting end: probe i + 1, i + 2, i + 4, ... while they fit, then bisect; at least
  // one character even when it does not fit.
  std::size_t lo = i + 1;
  if (fits(lo)) {
    // From here lo fits and hi does not, and the bisection keeps it so. With i = 0, n = 20 and
    // nine characters fitting, the probes 2, 4 and 8 fit and 16 fails; then 12 and 10 fail, 9
    // fits, and lo ends at 9.
    std::size_t hi = n;  // the whole rest is known not to fit
    for (std::size_t step = 2;; step *= 2) {
      std::size_t p = i + step;
      if (p >= n) break;
      if (!fits(p)) {
        hi = p;
        break;
      }
      lo = p;
    }
    while (hi - lo > 1) {
      std::size_t mid = lo + (hi - lo) / 2;
      if (fits(mid)) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
  }
  std::string_view part = chars(line, i, lo);
  std::size_t space = part.rfind(' ');
  if (space == std::string_view::npos) return lo;
  // The break falls after the last space, which stays on this row. If "hello wo" is what fits of
  // "hello world", the row ends at 6 and the next starts at "world". The result is at least i + 1,
  // so the caller's loop makes progress.
  return i + rope::utf8::count_chars(part.substr(0, space)) + 1;
}

// A float as a row index: NaN and negatives give 0, huge values the largest index.
std::size_t to_index(float v) {
  if (!(v > 0)) return 0;
  // Converting a float beyond the integer's range is undefined behaviour, so the limit is tested
  // before the cast.
  if (v >= static_cast<float>(std::numeric_limits<std::size_t>::max())) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(v);
}

std::vector<VisualRow> rows_of(const TextInputState& s) {
  return visual_layout(s.text(), wrap_width(s), s.metricas());
}

void move_caret(TextInputState& s, Pos p, bool extend) {
  if (extend) {
    s.editor.extend_selection_to(p.line, p.col);
  } else {
    s.editor.set_caret_at(p.line, p.col);
  }
}

std::string row_text(std::string_view text, const VisualRow& r) {
  return std::string(chars(nth_line(text, r.line), r.start, r.end));
}

}  // namespace

// Rows come out in text order and cover each line without gaps: a wrapped row's end is the next
// row's start. Callers index the result without checking, so it must hold at least one row.
std::vector<VisualRow> visual_layout(std::string_view text, float w, const Metricas& m) {
  std::vector<VisualRow> rows;
  std::vector<std::string_view> lines = split_lines(text);
  for (std::size_t l = 0; l < lines.size(); ++l) {
    std::string_view line = lines[l];
    std::size_t n = rope::utf8::count_chars(line);
    // A width of 1 or less means that there is no usable box width, and each line becomes one row.
    // An empty line needs this branch too, since the loop below would give it no row and the caret
    // could not stand there.
    if (w <= 1.0f || n == 0 || seg_width(line, 0, n, m) <= w) {
      rows.push_back(VisualRow{.line = l, .start = 0, .end = n});
      continue;
    }
    for (std::size_t i = 0; i < n;) {
      std::size_t end = row_end(line, i, n, w, m);
      rows.push_back(VisualRow{.line = l, .start = i, .end = end});
      i = end;
    }
  }
  if (rows.empty()) rows.push_back(VisualRow{});
  return rows;
}

// A column on a wrap boundary is both the end of one row and the start of the next, and the later
// row wins. With rows 0–6 and 6–11, column 6 is on the second row; column 11 is there too, through
// at_end. A position outside the rows gives row 0.
std::size_t caret_vrow(const std::vector<VisualRow>& rows, std::size_t line, std::size_t col) {
  std::optional<std::size_t> at_end;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const VisualRow& r = rows[i];
    if (r.line != line || col < r.start || col > r.end) continue;
    if (col < r.end) return i;
    at_end = i;
  }
  return at_end.value_or(0);
}

float seg_width(std::string_view text, std::size_t from, std::size_t to, const Metricas& m) {
  if (from >= to) return 0.0f;
  return medir_crudo(chars(text, from, to), m);
}

std::string nth_line(std::string_view text, std::size_t n) {
  std::vector<std::string_view> lines = split_lines(text);
  return n < lines.size() ? std::string(lines[n]) : std::string();
}

// ---- operations on the state

float wrap_width(const TextInputState& s) {
  float box = s.ancho_caja.get();
  // Before the first paint the box is 0, and the zero returned makes visual_layout leave lines
  // unwrapped. A NaN width fails the test as well. With the default insets, a box of 314 wraps at
  // 300.
  if (!(box > 1.0f)) return 0.0f;
  Metricas m = s.metricas();
  return std::max(box - m.margen_izq - m.margen_der, 0.0f);
}

Pos line_col_at(const TextInputState& s, float x, float y) {
  std::string text = s.text();
  Metricas m = s.metricas();
  std::vector<VisualRow> rows = visual_layout(text, wrap_width(s), m);
  // A point above the text counts as the first row and one below it as the last. With default
  // metrics and no scroll, y = 50 gives (50 − 5) / 19 = 2.37, so row 2.
  std::size_t r = std::min(to_index(std::floor(std::max(y + s.scroll_y.get() - m.margen_sup, 0.0f) / m.alto_linea)),
                           rows.size() - 1);
  const VisualRow& row = rows[r];
  std::size_t col = row.start + col_from_x_pad_m(row_text(text, row), x, m.margen_izq, m);
  return Pos{.line = row.line, .col = std::min(row.end, col)};
}

void set_caret_2d(TextInputState& s, float x, float y) {
  s.x_preferida.reset();
  Pos p = line_col_at(s, x, y);
  s.editor.set_caret_at(p.line, p.col);
}

void extend_sel_2d(TextInputState& s, float x, float y) {
  s.x_preferida.reset();
  Pos p = line_col_at(s, x, y);
  s.editor.extend_selection_to(p.line, p.col);
}

void place_caret_2d(TextInputState& s, float x, float y) {
  place_caret_2d_at(s, x, y, std::chrono::steady_clock::now());
}

void place_caret_2d_at(TextInputState& s, float x, float y, Instant now) {
  s.x_preferida.reset();
  Pos p = line_col_at(s, x, y);
  s.editor.register_click_at(p.line, p.col, now);
}

void fijar_ancho_caja(TextInputState& s, float w) { s.ancho_caja.set(std::max(w, 0.0f)); }

float ancho_caracter(const TextInputState& s) { return medir_crudo("0", s.metricas()); }

std::size_t renglones_visuales(const TextInputState& s) { return rows_of(s).size(); }

std::size_t renglones_visuales_de(const TextInputState& s, std::string_view text) {
  return visual_layout(text, wrap_width(s), s.metricas()).size();
}

std::size_t vrow_del_caret(const TextInputState& s) {
  return caret_vrow(rows_of(s), s.editor.cursor.caret.line, s.editor.cursor.caret.col);
}

bool en_primer_renglon_visual(const TextInputState& s) { return vrow_del_caret(s) == 0; }

bool en_ultimo_renglon_visual(const TextInputState& s) { return vrow_del_caret(s) + 1 == renglones_visuales(s); }

std::size_t avance_en_renglon(const TextInputState& s) {
  std::vector<VisualRow> rows = rows_of(s);
  // A single row reports its real length. With more rows the count is estimated from the width of
  // "0": 300 px at 7.5 px each gives 40, and never less than 1.
  if (rows.size() == 1) return rows[0].end - rows[0].start;
  float per = std::max(ancho_caracter(s), 1.0f);
  return std::max<std::size_t>(1, to_index(std::floor(wrap_width(s) / per)));
}

// Moves one row by the sign of `delta`, whatever its size. Going up from the first row lands at
// the start of the text, going down from the last row at its end, and both forget the remembered
// x.
bool move_vertical_visual(TextInputState& s, int delta, bool extend) {
  std::string text = s.text();
  Metricas m = s.metricas();
  std::vector<VisualRow> rows = visual_layout(text, wrap_width(s), m);
  const Pos caret = s.editor.cursor.caret;
  std::size_t i = caret_vrow(rows, caret.line, caret.col);
  float x = s.x_preferida ? *s.x_preferida : seg_width(nth_line(text, rows[i].line), rows[i].start, caret.col, m);
  if (delta < 0 && i == 0) {
    move_caret(s, Pos{}, extend);
    s.x_preferida.reset();
    return true;
  }
  std::size_t t = delta < 0 ? i - 1 : i + 1;
  if (t >= rows.size()) {
    move_caret(s, Pos{.line = rows.back().line, .col = rows.back().end}, extend);
    s.x_preferida.reset();
    return true;
  }
  const VisualRow& row = rows[t];
  std::size_t col = std::min(row.end, row.start + col_from_x_pad_m(row_text(text, row), m.margen_izq + x, m.margen_izq, m));
  move_caret(s, Pos{.line = row.line, .col = col}, extend);
  // The x aimed for is kept, not the x reached. A caret that starts at 120 px and crosses a row
  // only 40 px wide returns to about 120 on the next long row.
  s.x_preferida = x;
  return true;
}

bool move_horizontal_visual(TextInputState& s, bool to_end, bool extend) {
  std::string text = s.text();
  std::vector<VisualRow> rows = visual_layout(text, wrap_width(s), s.metricas());
  const Pos caret = s.editor.cursor.caret;
  const VisualRow& row = rows[caret_vrow(rows, caret.line, caret.col)];
  std::size_t col = row.start;
  if (to_end) {
    col = row.end;
    std::string line = nth_line(text, row.line);
    std::size_t len = rope::utf8::count_chars(line);
    bool wrapped = row.start < row.end && row.end < len;
    // The column after the trailing space already belongs to the next row, so End stops before the
    // space. For "hello world" wrapped at 6, End on the first row gives column 5.
    if (wrapped && chars(line, row.end - 1, row.end) == " ") --col;
  }
  move_caret(s, Pos{.line = row.line, .col = col}, extend);
  s.x_preferida.reset();
  return true;
}

bool handle_area(TextInputState& s, const AreaEvent& event, Clipboard& clipboard) {
  return handle_area_at(s, event, clipboard, std::chrono::steady_clock::now());
}

bool handle_area_at(TextInputState& s, const AreaEvent& ev, Clipboard& clipboard, Instant now) {
  using quorvel_entrada::NamedKey;
  if (const auto* k = std::get_if<event::Key>(&ev)) {
    const auto& key = k->key;
    const auto* named = std::get_if<NamedKey>(&key.key);
    // Shift is left out of the test because it extends the selection in the moves below.
    bool plain = key.state == quorvel_entrada::KeyState::Pressed && !key.modifiers.ctrl && !key.modifiers.alt;
    if (named && plain && (*named == NamedKey::ArrowUp || *named == NamedKey::ArrowDown)) {
      return move_vertical_visual(s, *named == NamedKey::ArrowUp ? -1 : 1, key.modifiers.shift);
    }
    if (named && plain && (*named == NamedKey::Home || *named == NamedKey::End)) {
      return move_horizontal_visual(s, *named == NamedKey::End, key.modifiers.shift);
    }
    s.x_preferida.reset();
    return s.apply_key_with_clipboard(key, clipboard);
  }
  if (const auto* i = std::get_if<event::Ime>(&ev)) {
    s.x_preferida.reset();
    return s.apply_ime(i->ime);
  }
  if (const auto* c = std::get_if<Click>(&ev)) {
    s.arrastrando = false;
    s.arrastre = {c->x, c->y};
    place_caret_2d_at(s, c->x, c->y, now);
    return true;
  }
  if (const auto* d = std::get_if<Drag>(&ev)) {
    // The first step sets the selection's fixed end at the event's position. Later steps ignore x
    // and y and add up dx and dy in `arrastre`.
    if (!s.arrastrando) {
      Pos p = line_col_at(s, d->x, d->y);
      s.editor.set_caret_at(p.line, p.col);
      s.arrastre = {d->x, d->y};
      s.arrastrando = true;
    }
    s.arrastre.first += d->dx;
    s.arrastre.second += d->dy;
    extend_sel_2d(s, s.arrastre.first, s.arrastre.second);
    return true;
  }
  if (std::holds_alternative<event::DragEnd>(ev)) {
    s.arrastrando = false;
    return false;
  }
  return false;
}

}  // namespace quorvel_widget_text_input::area
