#include "text_editor/view.hpp"

#include "support.hpp"

#include <gtest/gtest.h>

namespace {

using namespace quorvel_widget_text_editor::state;
using namespace quorvel_widget_text_editor::view;
using quorvel_widget_text_editor::geometria::MapaAjuste;
using quorvel_widget_text_editor::geometria::TramoPlegado;
using K = quorvel_widget_text_editor_core::highlight::TokenKind;

TEST(ViewHelpers, EffectiveIndentation) {
  struct Case {
    std::string text;
    std::size_t line;
    std::size_t want;
  };
  std::string far = "    x\n";
  for (int i = 0; i < 70; ++i) far += "\n";
  std::vector<Case> cases = {
      {"\t  x\n\n", 1, 6},          // a blank line takes the indentation above it
      {"\n  x", 0, 0},              // line 0 blank: nothing above
      {"   \tx", 0, 4},             // a tab after three spaces reaches 4
      {"\t\tx", 0, 8},
      {"  \xC2\xA0x", 0, 2},        // a no-break space is no blank
      {far, 66, 0},                 // the indented line lies more than 64 lines up
      {far, 64, 4},
  };
  // Blank lines, of blanks or of nothing, take the indentation above them whatever their break.
  for (const std::string brk : {"\n", "\r\n", "\r", "\v", "\f", "\u0085", "\u2028", "\u2029"}) {
    const std::string text = "    x" + brk + "  " + brk + brk + "y";
    cases.push_back({text, 1, 4});
    cases.push_back({text, 2, 4});
    cases.push_back({text, 3, 0});
  }
  for (const Case& c : cases) {
    EditorState s = quorvel_widget_text_editor::state::testing::editor(c.text);
    EXPECT_EQ(sangria_efectiva(s, c.line), c.want) << ::testing::PrintToString(c.text) << ", line " << c.line;
  }
}

TEST(ViewHelpers, WithAlpha) {
  const vector::Color white{1, 1, 1, 1};
  EXPECT_FLOAT_EQ(with_alpha(white, 0.5f).a, 127 * 0.003921569f);
  EXPECT_FLOAT_EQ(with_alpha(white, 2.0f).a, 255 * 0.003921569f);
  EXPECT_FLOAT_EQ(with_alpha(white, -1.0f).a, 0.0f);
  const vector::Color c = with_alpha(vector::Color{0.5f, 0.2f, 1.5f, 0.5f}, 1.0f);
  EXPECT_FLOAT_EQ(c.r, 128 * 0.003921569f);  // trunc(127.5 + 0.5)
  EXPECT_FLOAT_EQ(c.g, 51 * 0.003921569f);
  EXPECT_FLOAT_EQ(c.b, 255 * 0.003921569f);  // clamped
  EXPECT_FLOAT_EQ(c.a, 128 * 0.003921569f);
}

// Line 0 wraps into rows [0, 8) and [8, 12); lines 1 and 2 have a row each.
struct Wrapped : ::testing::Test {
  Buffer buffer = Buffer::from_str("aaaaaaaaaaaa\nb\nc");
  std::vector<std::size_t> lens = buffer.line_lens();
  Disposicion layout = Disposicion{.lineas = 3, .alto_fila = 10.0f}.con_ajuste(
      MapaAjuste::construir(8, 3, lens, buffer));
};

TEST_F(Wrapped, WindowLookups) {
  const Ventana w{.disposicion = layout, .primera = 1, .filas = 2};
  EXPECT_EQ(w.rango_lineas(), (std::pair<std::size_t, std::size_t>{0, 1}));
  EXPECT_EQ(w.fila_de(0), (RowOfLine{.line = 0, .start_col = 8, .next_col = std::nullopt}));
  EXPECT_EQ(w.ubicar(0, 10), (WindowPlace{.row = 0, .column = 2}));
  EXPECT_EQ(w.ubicar(0, 3), std::nullopt);  // row above the window
  EXPECT_EQ(w.ubicar(2, 0), std::nullopt);  // row below it
  EXPECT_EQ(w.tramos(0, 2, 11), (std::vector<TramoFila>{{.fila = 0, .desde = 0, .hasta = 3, .fin_de_linea = true}}));
  EXPECT_TRUE(w.tramos(0, 1, 3).empty());  // wholly on the row above the window
  EXPECT_TRUE(w.tramos(0, 3, 3).empty());
  const Ventana all{.disposicion = layout, .primera = 0, .filas = 4};
  EXPECT_EQ(all.tramos(0, 6, 10), (std::vector<TramoFila>{{.fila = 0, .desde = 6, .hasta = 8, .fin_de_linea = false},
                                                          {.fila = 1, .desde = 0, .hasta = 2, .fin_de_linea = true}}));
  EXPECT_EQ((Ventana{.disposicion = layout, .primera = 0, .filas = 0}.rango_lineas()),
            (std::pair<std::size_t, std::size_t>{0, 0}));
  const Disposicion folded = layout.con_pliegues({TramoPlegado{.desde = 1, .hasta = 1}});
  const Ventana f{.disposicion = folded, .primera = 0, .filas = 3};
  EXPECT_EQ(f.ubicar(1, 0), std::nullopt);
  EXPECT_TRUE(f.tramos(1, 0, 1).empty());
  EXPECT_EQ(f.linea_de(2), 2u);
}

TEST(ViewHelpers, RowClipping) {
  const vector::Color red{1, 0, 0, 1};
  const vector::Color blue{0, 0, 1, 1};
  const RowOfLine whole{.line = 0, .start_col = 0, .next_col = std::nullopt};
  const RowOfLine second{.line = 0, .start_col = 2, .next_col = 4};
  // Runs in bytes: the line "ééééé" holds two bytes a character; its row 2..4 is bytes 4..8.
  const std::vector<ColorRun> runs = {{0, 5, red}, {5, 40, blue}};
  EXPECT_EQ(runs_de_fila(runs, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\r\n", whole), runs);  // unchanged, even past the end
  EXPECT_EQ(runs_de_fila(runs, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\r\n", second),
            (std::vector<ColorRun>{{0, 1, red}, {1, 4, blue}}));
  EXPECT_EQ(runs_de_fila(runs, "abcdef\r\n", RowOfLine{.line = 0, .start_col = 4, .next_col = std::nullopt}),
            (std::vector<ColorRun>{{0, 1, red}, {1, 2, blue}}));  // to the end of the text without its break
  const std::vector<Span> spans = {{0, 3, K::Keyword}, {3, 9, K::String}};
  EXPECT_EQ(spans_de_fila(spans, second), (std::vector<Span>{{0, 1, K::Keyword}, {1, 2, K::String}}));
  EXPECT_EQ(spans_de_fila(spans, RowOfLine{.line = 0, .start_col = 3, .next_col = std::nullopt}),
            (std::vector<Span>{{0, 6, K::String}}));
  const std::vector<StyledSpan> styled = {{.start = 1, .end = 5, .text = "x", .color = red, .underline = blue, .weight = 7}};
  std::vector<StyledSpan> want = styled;
  want[0].start = 0;
  want[0].end = 2;
  EXPECT_EQ(styled_de_fila(styled, second), want);
}

}  // namespace
