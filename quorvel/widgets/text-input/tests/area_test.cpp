/*
 * Checks the multi-line area: how text wraps into visual rows, and how points, keys and drags map
 * onto those rows. A FixedAdvance must be alive while a test measures, so that expected columns
 * follow from 10 px per character. area_of builds a state with a known wrapping width, and most
 * tests then send events through handle_area or handle_area_at and read the editor's cursor back.
 */
#include "fixed_advance.hpp"
#include "text_input/area.hpp"

#include <text_editor_core/clipboard.hpp>

#include <gtest/gtest.h>

namespace {

using namespace quorvel_widget_text_input;
using namespace quorvel_widget_text_input::area;
using quorvel_widget_text_input::testing::FixedAdvance;
using quorvel_widget_text_editor_core::Pos;

// 10 px per character; insets 8 and 6, top inset 5, rows 19 px high.
TextInputState area_of(std::string_view text, float text_width) {
  TextInputState s = TextInputState::multiline();
  s.set_text(text);
  // Adds the side insets, 8 + 6, so that exactly text_width remains for wrapping.
  fijar_ancho_caja(s, text_width + 14.0f);
  return s;
}

TEST(VisualLayout, Breaks) {
  FixedAdvance fake;
  Metricas m{};
  struct Case {
    const char* name;
    const char* text;
    float width;
    std::vector<VisualRow> rows;
  };
  // Rows are {line, start, end} with the end exclusive. In "ab cd ef" at 60 px the first row takes
  // six characters, space included, and the next starts at 6. At 35 px three letters fit, so ten
  // letters split into 3, 3, 3 and 1.
  const Case cases[] = {
      {"unmeasured box", "abc def\nxy", 1.0f, {{0, 0, 7}, {1, 0, 2}}},
      {"empty text", "", 100.0f, {{0, 0, 0}}},
      {"empty lines", "\n", 100.0f, {{0, 0, 0}, {1, 0, 0}}},
      {"fits", "abc def", 70.0f, {{0, 0, 7}}},
      {"after the second word's space", "ab cd ef", 60.0f, {{0, 0, 6}, {0, 6, 8}}},
      {"a word wider than the box", "abcdefghij", 35.0f, {{0, 0, 3}, {0, 3, 6}, {0, 6, 9}, {0, 9, 10}}},
      {"a character wider than the box", "abc", 5.0f, {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}}},
      {"trailing spaces do not count", "abcd  ef", 40.0f, {{0, 0, 6}, {0, 6, 8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visual_layout(c.text, c.width, m), c.rows);
  }
}

TEST(VisualLayout, CaretRowAndLines) {
  std::vector<VisualRow> rows{{0, 0, 6}, {0, 6, 8}, {1, 0, 0}};
  EXPECT_EQ(caret_vrow(rows, 0, 3), 0u);
  EXPECT_EQ(caret_vrow(rows, 0, 6), 1u);  // the row it starts, not the one it ends
  EXPECT_EQ(caret_vrow(rows, 0, 8), 1u);
  EXPECT_EQ(caret_vrow(rows, 1, 0), 2u);
  // A line that has no row falls back to row 0, and below a missing line reads as empty.
  EXPECT_EQ(caret_vrow(rows, 5, 0), 0u);
  EXPECT_EQ(nth_line("a\nbc", 1), "bc");
  EXPECT_EQ(nth_line("a\nbc", 2), "");
}

TEST(Area, PointsToPositions) {
  FixedAdvance fake;
  TextInputState s = area_of("ab cd ef\nxyz", 60.0f);  // rows: "ab cd " | "ef" | "xyz"
  EXPECT_EQ(renglones_visuales(s), 3u);
  // 25 px into the text is the midpoint of the third character, and a midpoint counts as the
  // boundary after it, hence column 3.
  EXPECT_EQ(line_col_at(s, 8 + 25, 5 + 1), (Pos{0, 3}));
  // 20 px below the inset is past the first 19 px row, so this is "ef". 15 px gives two
  // characters, and 6 + 2 = 8.
  EXPECT_EQ(line_col_at(s, 8 + 15, 5 + 19 + 1), (Pos{0, 8}));
  EXPECT_EQ(line_col_at(s, 0, -50), (Pos{0, 0}));            // above the first row
  EXPECT_EQ(line_col_at(s, 500, 5000), (Pos{1, 3}));         // below the last
  // Scrolled by one row, the same y now hits the second row, which starts at column 6.
  s.scroll_y.set(19.0f);
  EXPECT_EQ(line_col_at(s, 8, 5 + 1), (Pos{0, 6}));
}

TEST(Area, VerticalMovesKeepThePixelColumn) {
  FixedAdvance fake;
  quorvel_widget_text_editor_core::MemClipboard clip;
  TextInputState s = area_of("abcdef\nx\nabcdefgh", 100.0f);
  // Column 5 sets a target of 50 px. The line "x" is too short for it, but the target survives the
  // stop there.
  s.editor.set_caret_at(0, 5);
  auto key = [&](quorvel_entrada::NamedKey k, bool shift = false) {
    return handle_area(s, event::Key{{.key = k, .text = std::nullopt, .modifiers = {.shift = shift}}}, clip);
  };
  using quorvel_entrada::NamedKey;
  EXPECT_TRUE(key(NamedKey::ArrowDown));
  EXPECT_EQ(s.editor.cursor.caret, (Pos{1, 1}));
  EXPECT_TRUE(key(NamedKey::ArrowDown));
  EXPECT_EQ(s.editor.cursor.caret, (Pos{2, 5}));  // back at the starting column
  EXPECT_TRUE(key(NamedKey::ArrowDown));
  EXPECT_EQ(s.editor.cursor.caret, (Pos{2, 8}));  // below the last row: the end
  // Moving to the end of the text drops the remembered x, so the next vertical move starts from
  // the caret's own position.
  EXPECT_FALSE(s.x_preferida);
  EXPECT_TRUE(key(NamedKey::ArrowUp, true));
  // The new target is 80 px, cut to the end of "x"; with shift held the anchor stays where the
  // move began.
  EXPECT_EQ(s.editor.cursor.caret, (Pos{1, 1}));
  EXPECT_EQ(s.editor.cursor.anchor, (Pos{2, 8}));
  s.editor.set_caret_at(0, 2);
  EXPECT_TRUE(key(NamedKey::ArrowUp));
  EXPECT_EQ(s.editor.cursor.caret, (Pos{0, 0}));  // above the first row: the start
  EXPECT_TRUE(en_primer_renglon_visual(s));
}

TEST(Area, HomeAndEndOfAWrappedRow) {
  FixedAdvance fake;
  quorvel_widget_text_editor_core::MemClipboard clip;
  TextInputState s = area_of("ab cd ef", 60.0f);
  s.editor.set_caret_at(0, 1);
  using quorvel_entrada::NamedKey;
  EXPECT_TRUE(handle_area(s, event::Key{{.key = NamedKey::End, .text = std::nullopt, .modifiers = {}}}, clip));
  // Column 6 already counts as the start of the next row, so End has to stop at 5.
  EXPECT_EQ(s.editor.cursor.caret, (Pos{0, 5}));  // before the space that ends the row
  s.editor.set_caret_at(0, 7);
  EXPECT_TRUE(handle_area(s, event::Key{{.key = NamedKey::Home, .text = std::nullopt, .modifiers = {}}}, clip));
  // Home goes to the start of the visual row, not to column 0 of the line.
  EXPECT_EQ(s.editor.cursor.caret, (Pos{0, 6}));
  EXPECT_TRUE(handle_area(s, event::Key{{.key = NamedKey::End, .text = std::nullopt, .modifiers = {}}}, clip));
  EXPECT_EQ(s.editor.cursor.caret, (Pos{0, 8}));
  EXPECT_TRUE(en_ultimo_renglon_visual(s));
  // Other keys go to the editor; Enter makes a line in the area.
  EXPECT_TRUE(handle_area(s, event::Key{{.key = NamedKey::Enter, .text = std::nullopt, .modifiers = {}}}, clip));
  EXPECT_EQ(s.text(), "ab cd ef\n");
}

TEST(Area, ClicksDragsAndCounts) {
  FixedAdvance fake;
  quorvel_widget_text_editor_core::MemClipboard clip;
  TextInputState s = area_of("ab cd ef\nxyz", 60.0f);
  // A fixed instant stands in for the clock, so the outcome does not depend on timing.
  Instant t{};
  EXPECT_TRUE(handle_area_at(s, Click{8 + 10, 5 + 1}, clip, t));
  EXPECT_EQ(s.editor.cursor.caret, (Pos{0, 1}));
  // The first drag event anchors the selection at its own point, 20 px in, which is column 2.
  EXPECT_TRUE(handle_area_at(s, Drag{8 + 20, 5 + 1, 0, 0}, clip, t));
  // From (28, 6) the movement leads to (38, 44): 39 px below the inset is the third row, and 30 px
  // in is its column 3.
  EXPECT_TRUE(handle_area_at(s, Drag{999, 999, 10, 38}, clip, t));  // moved by dx, dy only
  EXPECT_EQ(s.editor.cursor.anchor, (Pos{0, 2}));
  EXPECT_EQ(s.editor.cursor.caret, (Pos{1, 3}));
  EXPECT_FALSE(handle_area_at(s, event::DragEnd{}, clip, t));
  EXPECT_FALSE(handle_area_at(s, event::ContextMenu{}, clip, t));

  EXPECT_EQ(avance_en_renglon(s), 6u);
  TextInputState one = area_of("abc", 60.0f);
  EXPECT_EQ(avance_en_renglon(one), 3u);
  // Wraps the string passed in at the width of one, whose own text would fill a single row.
  EXPECT_EQ(renglones_visuales_de(one, "ab cd ef"), 2u);
  // Without a measured width nothing wraps, so 17 characters stay in one row.
  TextInputState unmeasured = TextInputState::multiline();
  unmeasured.set_text("ab cd ef ab cd ef");
  EXPECT_EQ(renglones_visuales(unmeasured), 1u);
  // A negative width is stored as 0.
  fijar_ancho_caja(unmeasured, -5.0f);
  EXPECT_EQ(unmeasured.ancho_caja.get(), 0.0f);
}

}  // namespace
