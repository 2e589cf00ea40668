#include "support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace quorvel_widget_text_editor::state;
using namespace quorvel_widget_text_editor::state::testing;
using namespace quorvel_widget_text_editor::geometria;
namespace geometria = quorvel_widget_text_editor::geometria;

const MetricasEditor METRICS{.font_size = 12.0f, .line_height = 16.8f, .char_width = 7.2f, .extra = 42.0f};

TEST(Wrap, WidthInColumnsAndTheKey) {
  EditorState s = editor("aaaa bbbb cccc dddd eeee ffff");
  s.set_ajuste(true);
  s.preparar_ajuste(100.0f, METRICS);  // (100 - 20) / 7.2 = 11 columns
  ASSERT_TRUE(s.mapa_ajuste);
  EXPECT_EQ(s.mapa_ajuste->columnas, 11u);
  EXPECT_EQ(s.clave_ajuste.columns, 11u);
  SharedWrapMap first = s.mapa_ajuste;
  s.preparar_ajuste(100.0f, METRICS);
  EXPECT_EQ(s.mapa_ajuste, first);  // same key: not rebuilt
  s.preparar_ajuste(70.0f, METRICS);  // 6 columns, raised to 8
  EXPECT_EQ(s.mapa_ajuste->columnas, 8u);
  SharedWrapMap eight = s.mapa_ajuste;
  s.preparar_ajuste(10.0f, METRICS);  // unusable: left as it is
  EXPECT_EQ(s.mapa_ajuste, eight);

  EXPECT_EQ(s.disposicion(METRICS).filas(), s.mapa_ajuste->total_rows());
  s.set_ajuste(false);
  EXPECT_FALSE(s.mapa_ajuste);
  EXPECT_FALSE(s.clave_ajuste.valid);
  EXPECT_TRUE(s.alternar_ajuste());
}

TEST(Wrap, NoWrapWithoutPisosDropsTheMap) {
  EditorState s = editor("short");
  s.set_ajuste(true);
  s.preparar_ajuste(400.0f, METRICS);
  EXPECT_FALSE(s.mapa_ajuste);  // nothing needed wrapping
  s.set_ajuste(false);
  s.preparar_ajuste(400.0f, METRICS);
  EXPECT_FALSE(s.mapa_ajuste);
  s.pisos = {3};
  s.preparar_ajuste(400.0f, METRICS);
  ASSERT_TRUE(s.mapa_ajuste);
  EXPECT_EQ(s.mapa_ajuste->total_rows(), 3u);
}

TEST(Wrap, KeyMovesByVisualRows) {
  // 8 columns: line 0 wraps after its space into "aaaa " | "bbbcccc"; line 1 is one row.
  EditorState s = editor("aaaa bbbcccc\nxy", caret(0, 2));
  s.set_ajuste(true);
  s.preparar_ajuste(20.0f + 8 * 7.2f + 0.5f, METRICS);
  ASSERT_TRUE(s.mapa_ajuste);
  struct Step {
    KeyEvent key;
    Pos caret;
    std::optional<Pos> anchor;
  };
  const Step steps[] = {
      {named(NamedKey::ArrowDown), {0, 7}, std::nullopt},      // same offset into the next row
      {named(NamedKey::End), {0, 12}, std::nullopt},           // a line's last row: ordinary End
      {named(NamedKey::Home), {0, 5}, std::nullopt},           // a continuation row's start
      {named(NamedKey::ArrowUp), {0, 0}, std::nullopt},
      {named(NamedKey::End, shift()), {0, 4}, Pos{0, 0}},      // before the next row's start
      {named(NamedKey::ArrowUp), {0, 0}, std::nullopt},        // up from the first row
      {named(NamedKey::PageDown), {1, 0}, std::nullopt},
      {named(NamedKey::ArrowDown), {1, 2}, std::nullopt},      // down from the last row: the end
  };
  for (const Step& st : steps) {
    ASSERT_EQ(s.apply_key(st.key), KeyOutcome::Handled);
    EXPECT_EQ(s.cursor.caret, st.caret);
    EXPECT_EQ(s.cursor.anchor, st.anchor);
  }
}

TEST(Folds, HiddenSpansInTheLayout) {
  EditorState s = editor("a\nb\n  c\n  d\ne\nf\n  g\nh");
  s.plegados = {1, 4, 5, 7};  // lines 4 and 7 head nothing
  const std::vector<TramoPlegado> spans{{2, 3}, {6, 6}};
  EXPECT_EQ(s.tramos_plegados(), spans);
  Disposicion d = s.disposicion(METRICS);
  EXPECT_EQ(d.filas(), 5u);
  EXPECT_EQ(d.fila_de_linea(4), 2u);
  EXPECT_TRUE(d.esta_oculta(3));
  s.plegados.clear();
  EXPECT_EQ(s.disposicion(METRICS).filas(), 8u);
}

TEST(Scrolling, ByLinesAndToTheCaret) {
  EditorState s = editor("0\n1\n2\n3\n4\n5\n6\n7\n8\n9");
  s.scroll.fila = 2;
  s.scroll_by(-5);
  EXPECT_EQ(s.scroll.fila, 0u);
  s.scroll.resto = 3;
  s.scroll_by(100);
  EXPECT_EQ(s.scroll.fila, 9u);
  EXPECT_EQ(s.scroll.resto, 0.0f);

  EditorState t = editor(std::string(20, '\n'), caret(15, 0));
  t.ensure_caret_visible(10);
  EXPECT_EQ(t.scroll.fila, 6u);
  t.cursor = caret(2, 0);
  t.ensure_caret_visible(10);
  EXPECT_EQ(t.scroll.fila, 2u);
  t.ensure_caret_visible(0);
  EXPECT_EQ(t.scroll.fila, 2u);
}

TEST(Scrolling, InPixels) {
  EditorState s = editor(std::string(30, '\n'), caret(25, 0));
  Viewport vp{.alto = 10 * 20.0f, .metricas = {.font_size = 12, .line_height = 20, .char_width = 8}};
  s.desplazar_px(vp, 50.0f);
  EXPECT_EQ(s.scroll.fila, 2u);
  EXPECT_FLOAT_EQ(s.scroll.resto, 10.0f);
  s.asegurar_caret_visible(vp);
  EXPECT_EQ(s.scroll.fila, 16u);
}

TEST(Pointer, PixelClicksAndDrags) {
  EditorState s = editor("abcdef\nghij\nkl");
  Viewport vp{.ancho = 400, .alto = 300, .metricas = {.font_size = 12, .line_height = 19, .char_width = 8}};
  EXPECT_EQ(s.pos_en(vp, 10 + 8 * 3, 7 + 19 + 2), (Pos{1, 3}));
  s.click_en_at(vp, 10 + 8 * 2, 7 + 1, Instant{});
  EXPECT_EQ(s.cursor, caret(0, 2));
  s.arrastrar_a(vp, 10 + 8 * 1, 7 + 2 * 19 + 1);
  EXPECT_EQ(s.cursor, selection({0, 2}, {2, 1}));

  EditorState d = editor("abcdef\nghij\nkl\nmnop");
  d.pointer_drag(vp.metricas, 10, 7, 0, 0);
  EXPECT_EQ(d.cursor.caret, (Pos{0, 0}));
  EXPECT_EQ(d.drag.active, 1u);
  d.pointer_drag(vp.metricas, 10, 7, 12, 40);  // two rows down, 1.5 columns: rounds to 2
  EXPECT_EQ(d.cursor, selection({0, 0}, {2, 2}));
  d.pointer_drag(vp.metricas, 10, 7, 0, 500);  // capped at the last line and its length
  EXPECT_EQ(d.cursor, selection({0, 0}, {3, 2}));
  d.pointer_drag(vp.metricas, 26, 26, 0, 0);   // a new press point starts again
  EXPECT_EQ(d.cursor.anchor, (Pos{1, 2}));
  EXPECT_EQ(d.cursor.caret, (Pos{1, 2}));
  d.register_click_at(0, 0, Instant{});
  EXPECT_EQ(d.drag.active, 0u);
}

// Rows far past the text, from a huge offset or a zero line height, stop at the last line; with
// rows scrolled away they once wrapped round to a line above the view.
TEST(Pointer, DragFarPastTheTextStopsAtTheLastLine) {
  struct Case {
    const char* name;
    float line_height;
    float dy;
  };
  const std::vector<Case> cases = {{"absurd offset", 16.0f, 1e30f}, {"zero line height", 0.0f, 40.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorState d = editor("ab\ncd\nef\ngh");
    d.scroll.fila = 1;
    geometria::MetricasEditor m{.font_size = 12.0f, .line_height = c.line_height, .char_width = 8.0f, .extra = 0.0f};
    d.pointer_drag(m, 10, 7, 0, 0);
    d.pointer_drag(m, 10, 7, 8, c.dy);
    EXPECT_EQ(d.cursor.caret, (Pos{3, 1}));
  }
}

}  // namespace
