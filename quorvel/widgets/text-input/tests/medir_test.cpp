/*
 * Checks the derived font metrics and the two directions of measuring: from a column to a width
 * and from an x to a column. Most measuring tests install FixedAdvance, which gives exact numbers;
 * the last one uses the real typesetter and so mostly compares widths.
 */
#include "fixed_advance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace quorvel_widget_text_input;
using quorvel_widget_text_input::testing::FixedAdvance;

TEST(Metricas, MonoAndZoom) {
  // 1.4 * 13 is 18.2, which rounds to 18.
  EXPECT_EQ(Metricas::mono(13.0f).alto_linea, 18.0f);
  EXPECT_EQ(Metricas::mono(15.0f).alto_linea, 21.0f);
  EXPECT_EQ(Metricas::mono(13.0f).familia, std::optional<std::string>("Liberation Mono"));
  EXPECT_EQ(Metricas::mono(std::numeric_limits<float>::quiet_NaN()).alto_linea, 0.0f);

  Metricas base{};
  struct Case {
    float factor;
    float size;
    float line;
  };
  // The base is size 13 with a line of 19. Factor 10 is held to 3, giving 39 and 57; 0.1 is raised
  // to 0.5; NaN acts as 1.
  const Case cases[] = {
      {10.0f, 39.0f, 57.0f},
      {0.1f, 6.5f, 10.0f},  // 9.5 rounds away from zero
      {std::numeric_limits<float>::quiet_NaN(), 13.0f, 19.0f},
      {1.5f, 19.5f, 29.0f},  // 28.5
  };
  for (const Case& c : cases) {
    Metricas z = base.con_zoom(c.factor);
    EXPECT_EQ(z.tamano, c.size) << c.factor;
    EXPECT_EQ(z.alto_linea, c.line) << c.factor;
    EXPECT_EQ(z.margen_izq, base.margen_izq);
  }
  EXPECT_NE(Metricas{}, Metricas::mono(13.0f));
  EXPECT_EQ(Metricas::mono(13.0f), Metricas::mono(13.0f));
}

TEST(Medir, PrefixWidthsCountTrailingWhiteSpace) {
  FixedAdvance fake;
  EXPECT_EQ(prefix_width("", 3), 0.0f);
  EXPECT_EQ(prefix_width("abc", 0), 0.0f);
  EXPECT_EQ(prefix_width("abc", 2), 20.0f);
  // A column past the end measures the whole text.
  EXPECT_EQ(prefix_width("abc", 99), 30.0f);
  // The measurer drops trailing space, so "ab " alone would give 20; 30 shows that prefix_width
  // counts it.
  EXPECT_EQ(prefix_width("ab c", 3), 30.0f);
  EXPECT_EQ(prefix_width("  ", 2), 20.0f);
  // Columns are characters, not bytes, and the wide space U+3000 counts as white space too.
  EXPECT_EQ(prefix_width("é\u3000x", 2), 20.0f);
  EXPECT_EQ(prefix_width("\U0001F600\u3000", 2), 20.0f);
  EXPECT_EQ(prefix_width("a\U0001F600", 2), 20.0f);
}

TEST(Medir, ColumnFromX) {
  FixedAdvance fake;
  Metricas m{};
  struct Case {
    const char* text;
    float x;
    std::size_t col;
  };
  // With 11 px of padding the midpoints lie at 16, 26 and 36, so x = 33 falls between the second
  // and third and gives column 2.
  const Case cases[] = {
      {"", 50.0f, 0},
      {"abcd", 5.0f, 0},    // left of the padding
      {"abcd", 11.0f, 0},   // on it
      {"abcd", 15.9f, 0},   // just before the first midpoint
      {"abcd", 16.0f, 1},   // on it: the boundary after
      {"abcd", 33.0f, 2},
      {"abcd", 500.0f, 4},  // past the text
      {"a b", 26.0f, 2},    // the space counts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(col_from_x_pad_m(c.text, c.x, 11.0f, m), c.col) << c.text << " at " << c.x;
  }
}

TEST(Medir, RealTypesetterMeasuresTrailingSpace) {
  EXPECT_GT(prefix_width("ab ", 3), prefix_width("ab", 2));
  EXPECT_GT(prefix_width(" ", 1), 0.0f);
  EXPECT_GT(medir_crudo("abc", Metricas::mono(13.0f)), 0.0f);
  std::size_t c = col_from_x_pad_m("hello", 1000.0f, 11.0f, Metricas{});
  EXPECT_EQ(c, 5u);
}

}  // namespace
