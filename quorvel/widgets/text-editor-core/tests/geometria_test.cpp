/*
 * Tests for the geometry of an editor's text, from breaking one line into rows up to turning a
 * point into a text position. A `MapaAjuste` records which rows each line takes. A `Disposicion`
 * combines the line count and row height with such a map through `con_ajuste` and with folded runs
 * through `con_pliegues`, and a `Viewport` reads that layout to scroll and to find rows. The
 * expected values are worked out by hand from small texts and round sizes, mostly 20-pixel rows
 * and 8-pixel characters, and many cases feed NaN, infinity or huge rows to pin down the clamping.
 */
#include "text_editor_core/geometria.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace quorvel_widget_text_editor_core;
using namespace quorvel_widget_text_editor_core::geometria;

constexpr std::size_t LARGEST = std::numeric_limits<std::size_t>::max();
// Used only as an input: NaN never equals itself, so it could not serve as an expected value.
const float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
const float INFINITE = std::numeric_limits<float>::infinity();

// The results are the columns where the second and later rows start. At 6 columns `aaaa bbbb cccc`
// breaks after the blank at column 4, giving 5, and after the blank at column 9, giving 10; the
// last four characters fit.
TEST(Geometria, CortesDeLinea) {
  struct Case {
    const char* text;
    std::size_t columns;
    std::vector<std::size_t> want;
  };
  // The U+3000 literal is written in two pieces because `b` is a hex digit and would otherwise be
  // read as part of the `\x80` escape.
  const std::vector<Case> cases = {
      {"aaaa bbbb cccc", 6, {5, 10}},
      {"abcdefghij", 4, {4, 8}},
      {"abcdef\n", 6, {}},      // the line feed is not a visible character
      {"abcdef\r\n", 6, {}},
      {"abcdef\xE2\x80\xA8", 6, {}},  // nor is any other break
      {"abcdef\v", 6, {}},
      {"abcdefg\n", 6, {6}},
      {"", 4, {}},
      {"abc", 0, {}},           // no room: nothing to break
      {"a    b", 2, {2, 4}},    // a white space at a row's start ends that row
      {"\xC3\xA9 \xC3\xA9 xxx", 3, {2, 4}},  // characters, not bytes
      {"aa\xE3\x80\x80" "bbb", 4, {3}},  // U+3000 is white space too
  };
  for (const Case& c : cases)
    EXPECT_EQ(cortes_de_linea(c.text, c.columns), c.want) << c.text << " / " << c.columns;
}

// A row without `next_col` runs to the end of its line, less the line break, whatever its form. A
// row starting at `FILLER` has no text.
TEST(Geometria, RowTextAndBytes) {
  EXPECT_EQ(texto_de_fila("aaaa bbbb cccc\n", RowOfLine{.start_col = 5, .next_col = 10}), "bbbb ");
  EXPECT_EQ(texto_de_fila("aaaa bbbb cccc\r\n", RowOfLine{.start_col = 10}), "cccc");
  EXPECT_EQ(texto_de_fila("aaaa bbbb cccc\xC2\x85", RowOfLine{.start_col = 10}), "cccc");
  EXPECT_EQ(texto_de_fila("ab\n", RowOfLine{.start_col = MapaAjuste::FILLER}), "");
  EXPECT_EQ(texto_de_fila("\xC3\xA9x", RowOfLine{.start_col = 1}), "x");
  // The accented letter takes two bytes, so column 1 starts at byte 2. A column past the end gives
  // the text's length, 3.
  EXPECT_EQ(byte_de_columna("\xC3\xA9x", 1), 2u);
  EXPECT_EQ(byte_de_columna("\xC3\xA9x", 9), 3u);
}

// Twenty pixels are taken off before dividing: 820 leaves 800, which is 100 columns of 8. The
// `extra` of 42 plays no part, as it would bring the result down to 97. At exactly 20 no room is
// left, hence no width at all.
TEST(Geometria, WrapWidthInColumns) {
  const MetricasEditor m{.font_size = 14, .line_height = 20, .char_width = 8, .extra = 42};
  EXPECT_EQ(ancho_ajuste_cols(20.0f, m), std::nullopt);
  EXPECT_EQ(ancho_ajuste_cols(NOT_A_NUMBER, m), std::nullopt);
  EXPECT_EQ(ancho_ajuste_cols(30.0f, m), 8u);  // one column of room still wraps at 8
  EXPECT_EQ(ancho_ajuste_cols(820.0f, m), 100u);
  // Plain division would give about 80000 columns here; such a narrow character yields no wrap
  // width instead.
  EXPECT_EQ(ancho_ajuste_cols(820.0f, MetricasEditor{.char_width = 0.01f}), std::nullopt);
  EXPECT_EQ(ancho_ajuste_cols(INFINITE, m), LARGEST);
}

TEST(Geometria, MonospaceColumns) {
  const Monoespaciada mono(8.0f);
  EXPECT_EQ(mono.ancho("a\xC3\xA9z"), 24.0f);
  EXPECT_EQ(mono.x_de_columna("", 3), 24.0f);
  struct Case {
    float x;
    std::size_t want;
  };
  // A point goes to the nearest column boundary: 11.9 / 8 is just under 1.5 and gives 1, while 12
  // / 8 is 1.5 and gives 2. The text's own length sets no cap, and values too large for an index
  // saturate.
  for (const Case& c : std::vector<Case>{{11.9f, 1}, {12.0f, 2}, {0.0f, 0}, {-5.0f, 0},
                                         {3.9f, 0}, {4.0f, 1}, {NOT_A_NUMBER, 0}, {INFINITE, LARGEST},
                                         {1e30f, LARGEST}})
    EXPECT_EQ(mono.columna_en_x("ab", c.x), c.want) << c.x;
}

// "aaaa bbbb cccc" wrapped at 6 columns takes rows 0-2; "xy" row 3.
Buffer wrapped_text() { return Buffer::from_str("aaaa bbbb cccc\nxy"); }

TEST(Geometria, WrapMapBuild) {
  Buffer b = wrapped_text();
  auto lens = b.line_lens();
  auto map = MapaAjuste::construir(6, b.len_lines(), lens, b);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->primera_fila, (std::vector<std::uint32_t>{0, 3, 4}));
  EXPECT_EQ(map->inicio, (std::vector<std::uint32_t>{0, 5, 10, 0}));
  EXPECT_EQ(map->columnas, 6u);
  EXPECT_EQ(map->lineas, 2u);

  // A null map means that every line is one row. The longest line has 14 characters, so 20 columns
  // split nothing.
  EXPECT_FALSE(MapaAjuste::construir(20, b.len_lines(), lens, b));  // nothing split
  EXPECT_FALSE(MapaAjuste::construir(0, b.len_lines(), lens, b));
  EXPECT_FALSE(MapaAjuste::construir(6, 0, lens, b));
  EXPECT_FALSE(MapaAjuste::construir(6, b.len_lines(), {}, b));  // missing lengths count as short
}

TEST(Geometria, IdentityAndFloorMaps) {
  EXPECT_FALSE(MapaAjuste::identidad(0));
  auto id = MapaAjuste::identidad(3);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->primera_fila, (std::vector<std::uint32_t>{0, 1, 2, 3}));
  EXPECT_EQ(id->inicio, (std::vector<std::uint32_t>{0, 0, 0}));
  EXPECT_EQ(id->columnas, LARGEST);

  const std::vector<std::size_t> floors = {1, 3, 0};
  auto floored = MapaAjuste::con_piso(id, floors);
  EXPECT_EQ(floored->primera_fila, (std::vector<std::uint32_t>{0, 1, 4, 5}));
  EXPECT_EQ(floored->inicio, (std::vector<std::uint32_t>{0, 0, MapaAjuste::FILLER,
                                                         MapaAjuste::FILLER, 0}));
  // Two floors for three lines do not match the map.
  const std::vector<std::size_t> wrong = {1, 2};
  EXPECT_EQ(MapaAjuste::con_piso(id, wrong), id);  // the same map, untouched
  EXPECT_EQ(MapaAjuste::con_piso(nullptr, wrong), nullptr);
}

TEST(Geometria, FoldRunsMerge) {
  const Disposicion base{.lineas = 10, .alto_fila = 20};
  struct Case {
    std::vector<TramoPlegado> runs;
    std::vector<TramoPlegado> want;
  };
  const std::vector<Case> cases = {
      {{{3, 5}, {6, 8}}, {{3, 8}}},
      {{{0, 2}}, {}},                  // line 0 has no header above it
      {{{6, 8}, {2, 3}}, {{2, 3}, {6, 8}}},
      {{{4, 3}}, {}},
      {{{10, 12}}, {}},
      {{{7, 99}}, {{7, 9}}},
      {{{2, 6}, {3, 4}}, {{2, 6}}},
      {{{2, 3}, {5, 6}}, {{2, 3}, {5, 6}}},
  };
  for (const Case& c : cases) EXPECT_EQ(base.con_pliegues(c.runs).tramos, c.want);
}

TEST(Geometria, FoldedLayoutWithoutMap) {
  const Disposicion d = Disposicion{.lineas = 10, .alto_fila = 20}.con_pliegues({{3, 5}});
  EXPECT_EQ(d.visible_rows(), 7u);
  EXPECT_EQ(d.fila_de_pos(6, 0), 3u);
  EXPECT_EQ(d.fila_de_pos(4, 7), 2u);  // hidden: the header's row
  EXPECT_EQ(d.fila_de_pos(99, 0), 6u);
  EXPECT_EQ(d.linea_de_fila(3).line, 6u);
  EXPECT_EQ(d.linea_de_fila(2).line, 2u);
  EXPECT_EQ(d.linea_de_fila(99).line, 9u);
  EXPECT_TRUE(d.esta_oculta(3));
  EXPECT_TRUE(d.esta_oculta(5));
  EXPECT_FALSE(d.esta_oculta(2));
  EXPECT_FALSE(d.esta_oculta(6));
  EXPECT_EQ(d.pliegue_que_oculta(4), (TramoPlegado{3, 5}));
  EXPECT_EQ(d.alto_total(), 140.0f);
  EXPECT_EQ(d.y_de(99), 140.0f);
  EXPECT_EQ(d.fila_en_y(59.999f), 3u);  // the small bias absorbs rounding
  EXPECT_EQ(d.fila_en_y(1e9f), 6u);
  EXPECT_EQ(d.fila_en_y(NOT_A_NUMBER), 0u);
}

TEST(Geometria, WrappedAndFoldedLayout) {
  Buffer b = Buffer::from_str("aaaa bbbb cccc\nxy\nzz\nlast");
  auto map = MapaAjuste::construir(6, b.len_lines(), b.line_lens(), b);
  const Disposicion plain{.lineas = b.len_lines(), .alto_fila = 20};
  const Disposicion d = plain.con_ajuste(map);
  ASSERT_EQ(d.mapa, map);
  EXPECT_EQ(d.total_rows(), 6u);
  struct PosCase {
    std::size_t line, col, row;
  };
  // A column where a row breaks belongs to the later row: column 5 is on row 1, not at the end of
  // row 0.
  for (const PosCase& c : std::vector<PosCase>{
           {0, 0, 0}, {0, 4, 0}, {0, 5, 1}, {0, 9, 1}, {0, 10, 2}, {0, 99, 2}, {1, 0, 3}, {3, 2, 5}})
    EXPECT_EQ(d.fila_de_pos(c.line, c.col), c.row) << c.line << "," << c.col;
  // `next_col` is set only while another row of the same line follows, so a line's last row
  // compares equal without it.
  EXPECT_EQ(d.linea_de_fila(1), (RowOfLine{.line = 0, .start_col = 5, .next_col = 10}));
  EXPECT_EQ(d.linea_de_fila(2), (RowOfLine{.line = 0, .start_col = 10}));
  EXPECT_EQ(d.linea_de_fila(3), (RowOfLine{.line = 1}));

  // Folding lines 1 and 2 under the wrapped header hides rows 3 and 4.
  const Disposicion f = d.con_pliegues({{1, 2}});
  EXPECT_EQ(f.visible_rows(), 4u);
  EXPECT_EQ(f.fila_de_pos(3, 0), 3u);
  // The wrapped header takes rows 0 to 2, and a hidden position goes to the first of them, not to
  // the one next to the fold.
  EXPECT_EQ(f.fila_de_pos(2, 1), 0u);  // hidden: the header's first row
  EXPECT_EQ(f.linea_de_fila(3), (RowOfLine{.line = 3}));
  EXPECT_EQ(f.linea_de_fila(2), (RowOfLine{.line = 0, .start_col = 10}));

  // A map for another line count is dropped.
  EXPECT_EQ(Disposicion{.lineas = 7}.con_ajuste(map).mapa, nullptr);
}

TEST(Geometria, FillerRowsKeepTheirLine) {
  Buffer b = Buffer::from_str("a\nb");
  const std::vector<std::size_t> floors = {3, 1};
  auto map = MapaAjuste::con_piso(MapaAjuste::identidad(2), floors);
  const Disposicion d = Disposicion{.lineas = 2, .alto_fila = 10}.con_ajuste(map);
  EXPECT_EQ(d.visible_rows(), 4u);
  EXPECT_EQ(d.linea_de_fila(2).line, 0u);
  EXPECT_EQ(d.linea_de_fila(3).line, 1u);
  EXPECT_EQ(d.fila_de_pos(1, 0), 3u);
  EXPECT_EQ(texto_de_fila(b.line(0), d.linea_de_fila(1)), "");
}

// `visible_rows` may be 0, but `filas` is at least 1, so lookups and the visible range still have
// a row 0 to answer with.
TEST(Geometria, EmptyLayoutHasOneRow) {
  const Disposicion d{.lineas = 0, .alto_fila = 20};
  EXPECT_EQ(d.visible_rows(), 0u);
  EXPECT_EQ(d.filas(), 1u);
  EXPECT_EQ(d.fila_de_pos(5, 5), 0u);
  EXPECT_EQ(d.linea_de_fila(5).line, 0u);
  EXPECT_EQ(d.fila_en_y(100.0f), 0u);
  const Viewport v{.alto = 100};
  EXPECT_EQ(v.rango_visible(d), (VisibleRange{.first = 0, .end = 1, .offset = -0.0f}));
  EXPECT_EQ(v.max_y(d), 0.0f);
  EXPECT_EQ(v.desplazar_y(d, 500.0f), Desplazamiento{});
}

// A scroll position is a row, the pixels below that row's top, and a horizontal offset. With
// 20-pixel rows, 45 is row 2 plus 5.
TEST(Geometria, ScrollPosition) {
  const Disposicion d{.lineas = 10, .alto_fila = 20};
  EXPECT_EQ(Desplazamiento::desde_y(45.0f, 3.0f, d), (Desplazamiento{2, 5.0f, 3.0f}));
  EXPECT_EQ(Desplazamiento::desde_y(-5.0f, 0.0f, d), (Desplazamiento{0, 0.0f, 0.0f}));
  EXPECT_EQ(Desplazamiento::desde_y(NOT_A_NUMBER, 0.0f, d), (Desplazamiento{0, 0.0f, 0.0f}));
  // Past the end: the last row, the rest kept as pixels below it.
  EXPECT_EQ(Desplazamiento::desde_y(300.0f, 0.0f, d), (Desplazamiento{9, 120.0f, 0.0f}));
  EXPECT_EQ((Desplazamiento{2, 5.0f, 0.0f}).y_documento(d), 45.0f);
  // The pixels may exceed a row's height until normalized: row 1 plus 45 is 65 pixels, which is
  // row 3 plus 5.
  EXPECT_EQ((Desplazamiento{1, 45.0f, 7.0f}).normalizar(d), (Desplazamiento{3, 5.0f, 7.0f}));
  // A huge row counts as the end of the text.
  EXPECT_EQ((Desplazamiento{LARGEST, 0.0f, 0.0f}).normalizar(d), (Desplazamiento{9, 20.0f, 0.0f}));
}

TEST(Geometria, ViewportSizes) {
  const Disposicion three{.lineas = 3, .alto_fila = 20};
  EXPECT_EQ((Viewport{.alto = 100}).max_y(three), 0.0f);
  const Disposicion many{.lineas = 1000, .alto_fila = 20};
  // The last scroll position still fills the view: 1000 rows of 20 less a height of 100.
  EXPECT_EQ((Viewport{.alto = 100}).max_y(many), 19900.0f);
  EXPECT_EQ((Viewport{.alto = 0}).max_y(many), 16000.0f);  // counts as 200 rows
  EXPECT_EQ((Viewport{.alto = 0}).filas_completas(many), 200u);
  EXPECT_EQ((Viewport{.alto = -1}).filas_a_materializar(many), 202u);
  EXPECT_EQ((Viewport{.alto = 10}).filas_completas(many), 1u);
  // The whole rows plus two, which leaves room for a partly shown row at each end: 99 pixels hold
  // 4 whole rows, giving 6.
  EXPECT_EQ((Viewport{.alto = 99}).filas_a_materializar(many), 6u);
  EXPECT_EQ((Viewport{.alto = INFINITE}).filas_a_materializar(many), LARGEST);

  const MetricasEditor m{.line_height = 18};
  const Viewport v = Viewport::por_lineas(0, m);
  EXPECT_EQ(v.alto, 18.0f);
  EXPECT_EQ(Viewport::por_lineas(4, m).alto, 72.0f);
  EXPECT_EQ(v.desplazamiento, Desplazamiento{});
}

TEST(Geometria, ViewportScrolling) {
  const Disposicion d{.lineas = 100, .alto_fila = 20};
  Viewport v{.desplazamiento = {10, 5.0f, 4.0f}, .alto = 200};
  // The first row is already scrolled 5 pixels out of view, hence the negative offset. Ten whole
  // rows fit and two more are added, so the range ends at 22.
  EXPECT_EQ(v.rango_visible(d), (VisibleRange{10, 22, -5.0f}));
  EXPECT_EQ(v.desplazar_y(d, 15.0f), (Desplazamiento{11, 0.0f, 4.0f}));
  EXPECT_EQ(v.desplazar_y(d, -1e9f), (Desplazamiento{0, 0.0f, 4.0f}));
  // The furthest scroll is 2000 - 200 = 1800 pixels, row 90. A NaN distance leaves the position as
  // it was.
  EXPECT_EQ(v.desplazar_y(d, INFINITE), (Desplazamiento{90, 0.0f, 4.0f}));
  EXPECT_EQ(v.desplazar_y(d, NOT_A_NUMBER), (Desplazamiento{10, 5.0f, 4.0f}));
  v.desplazamiento.fila = LARGEST;  // a huge scroll stays inside the text
  EXPECT_EQ(v.rango_visible(d).first, 99u);
  EXPECT_EQ(v.rango_visible(d).end, 100u);
}

// `margin` is in rows. For row 8 with a margin of 2, the row's bottom at 180 plus 40 is 220, which
// is 20 more than the view's 200, so the top moves down to row 1.
TEST(Geometria, EnsureRowVisible) {
  const Disposicion d{.lineas = 100, .alto_fila = 20};
  struct Case {
    std::size_t top_row;
    float margin;
    std::size_t row;
    Desplazamiento want;
  };
  const std::vector<Case> cases = {
      {0, 1, 50, {42, 0, 0}},     // down: the row's bottom plus one row of margin
      {42, 1, 5, {4, 0, 0}},      // up: the row's top less the margin
      {0, 1, 0, {0, 0, 0}},       // never above the text
      {20, 0, 25, {20, 0, 0}},    // already in view
      {0, 0, LARGEST, {90, 0, 0}},   // never below the last page
      {0, 2, 8, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    const Viewport v{.desplazamiento = {c.top_row, 0, 0}, .margen = c.margin, .alto = 200};
    EXPECT_EQ(v.asegurar_fila_visible(d, c.row), c.want) << c.top_row << " -> " << c.row;
  }
}

TEST(Geometria, PointToPosition) {
  Buffer b = Buffer::from_str("aaaa bbbb cccc\nxy\n");
  const Monoespaciada mono(8.0f);
  const Disposicion plain{.lineas = b.len_lines(), .alto_fila = 20};
  const Viewport v{.alto = 200};
  struct Case {
    float x, y;
    Pos want;
  };
  for (const Case& c : std::vector<Case>{
           {10 + 16 + 1, 7 + 5, {0, 2}},
           {0, 0, {0, 0}},
           {10 + 800, 7 + 21, {1, 100}},  // the measurer does not cap at the line's end
           {10, 7 + 1000, {2, 0}},
           {NOT_A_NUMBER, NOT_A_NUMBER, {0, 0}},
       })
    EXPECT_EQ(v.pos_en(plain, b, mono, c.x, c.y), c.want) << c.x << "," << c.y;

  // Wrapped: a column never runs past its row into the next one.
  auto map = MapaAjuste::construir(6, b.len_lines(), b.line_lens(), b);
  const Disposicion wrapped = plain.con_ajuste(map);
  // Row 1 holds columns 5 to 9, so a point far to its right stops at 10. One character in gives 5
  // + 1 = 6.
  EXPECT_EQ(v.pos_en(wrapped, b, mono, 10 + 800, 7 + 21), (Pos{0, 10}));
  EXPECT_EQ(v.pos_en(wrapped, b, mono, 10 + 8, 7 + 21), (Pos{0, 6}));
  // Scrolled down one row and 16 pixels sideways, the text's top left corner shows row 1 two
  // characters in: 5 + 2 = 7.
  const Viewport scrolled{.desplazamiento = {1, 0.0f, 16.0f}, .alto = 200};
  EXPECT_EQ(scrolled.pos_en(wrapped, b, mono, 10, 7), (Pos{0, 7}));
}

}  // namespace
