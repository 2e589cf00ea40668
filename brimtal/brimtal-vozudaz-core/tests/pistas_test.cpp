/*
 * Checks how the clues of a 6 by 6 drawing are derived and then used. The line helpers mirror each
 * other: bloques reads the runs of a line, and mascaras_de lists the lines that have given runs.
 * Whole figures go through de_figura, and the resulting clues are asked about satisfaction,
 * degeneracy, resonance and number of solutions.
 */
#include "brimtal_vozudaz_core/pistas.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace brimtal_vozudaz_core {
namespace {

// Parses six lines of '#' and '.' (spaces ignored) into cells.
Celdas figura(std::string_view dibujo) {
  Celdas c{};
  std::size_t i = 0;
  for (char ch : dibujo) {
    if (ch == '#' || ch == '.') c[i++] = ch == '#';
  }
  EXPECT_EQ(i, CELDAS);
  return c;
}

// Reads the first LADO characters as they stand; unlike figura it skips no spaces, so a line is
// written without gaps.
Linea linea(std::string_view dibujo) {
  Linea l{};
  for (std::size_t k = 0; k < LADO; ++k) l[k] = dibujo[k] == '#';
  return l;
}

TEST(Bloques, RunsOfALine) {
  const struct {
    std::string_view linea;
    Pista esperada;
  } casos[] = {
      {"......", {}},
      {"######", {6}},
      {"#.##.#", {1, 2, 1}},
      {".####.", {4}},
      {"#....#", {1, 1}},
  };
  for (const auto& c : casos) EXPECT_EQ(bloques(linea(c.linea)), c.esperada) << c.linea;
}

// Bit k of a mask is cell k, so the first run sits in the low bits: 55 is 110111 in binary, cells
// 0 to 2 and then 4 and 5, which reads {3, 2}. The clue {4, 2} needs 4 + 1 + 2 = 7 cells and has
// no mask, while the empty clue has exactly one, 0.
TEST(MascarasDe, MasksWhoseRunsEqualTheClue) {
  const struct {
    Pista pista;
    std::vector<std::uint8_t> mascaras;
  } casos[] = {
      {{}, {0}},
      {{6}, {63}},
      {{3, 2}, {55}},
      {{5}, {31, 62}},
      {{2, 1}, {11, 19, 22, 35, 38, 44}},
      {{4, 2}, {}},
      {{1, 1, 1}, {21, 37, 41, 42}},
      {{7}, {}},
  };
  for (const auto& c : casos) EXPECT_EQ(mascaras_de(c.pista), c.mascaras);
}

TEST(Pistas, OfAFigureAndTheirSatisfaction) {
  const Celdas f = figura(
      "# # . . . ."
      ". # # . . #"
      ". . . . . #"
      ". . . . . ."
      "# # # . # #"
      ". . . . . .");
  const Pistas p = Pistas::de_figura(f);
  EXPECT_EQ(p.filas, (std::vector<Pista>{{2}, {2, 1}, {1}, {}, {3, 2}, {}}));
  EXPECT_EQ(p.columnas, (std::vector<Pista>{{1, 1}, {2, 1}, {1, 1}, {}, {1}, {2, 1}}));
  EXPECT_EQ(p.celdas_pedidas(), 11U);
  EXPECT_TRUE(p.cumplidas_por(f));
  Celdas otra = f;
  // Cell 3 is row 0, column 3: row 0 now reads {2, 1} instead of {2}, and column 3 gains a run its
  // empty clue forbids.
  otra[3] = true;
  EXPECT_FALSE(p.cumplidas_por(otra));
  EXPECT_EQ(Pistas::vacias(), Pistas::de_figura(Celdas{}));
}

// The isolated cells leave no line empty, so their verdict rests on every run being 1 long. The
// good puzzle has two empty rows and three empty columns, one short of the four that fail.
TEST(Pistas, Degenerate) {
  const struct {
    std::string_view nombre;
    Celdas figura;
    bool degeneradas;
  } casos[] = {
      {"empty figure", Celdas{}, true},
      {"isolated cells", figura(
           "# . . . # ."
           ". . # . . ."
           "# . . . . #"
           ". . . # . ."
           ". # . . . ."
           ". . . . # ."), true},
      {"full row", figura(
           ". # . . . ."
           "# # # # # #"
           ". . . . # ."
           ". . # . . ."
           ". . . . . ."
           ". . . . . ."), true},
      {"full column", figura(
           ". . # . . ."
           ". . # # . ."
           "# . # . . ."
           ". . # . . #"
           ". . # . . ."
           ". # # . . ."), true},
      {"four empty rows", figura(
           ". . . . . ."
           "# # . # . #"
           ". . . . . ."
           ". . . . . ."
           ". # # . # ."
           ". . . . . ."), true},
      {"four empty columns", figura(
           "# . . . . ."
           "# . . . . ."
           ". . . . . #"
           "# . . . . #"
           ". . . . . #"
           "# . . . . ."), true},
      {"good puzzle", figura(
           "# # . . . ."
           ". . . # . ."
           ". . . # . ."
           ". # . . . ."
           ". . . . . ."
           ". . . . . ."), false},
  };
  for (const auto& c : casos) EXPECT_EQ(Pistas::de_figura(c.figura).degeneradas(), c.degeneradas) << c.nombre;
}

TEST(Pistas, Resonance) {
  Pistas p = Pistas::de_figura(figura(
      "# # . . . ."
      ". . . . . ."
      ". . # . . ."
      ". . # . . ."
      ". . . . . ."
      ". . . . . ."));
  // Cells matching row 0 and column 2 partly: row 0 full match, column 2 only half.
  const Celdas celdas = figura(
      "# # . . . ."
      ". . . . . ."
      ". . # . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . .");
  const Resonancia r = p.filas_que_resuenan(celdas);
  EXPECT_EQ(r.filas, (std::array<bool, 6>{true, false, true, false, false, false}));
  // Column 2 asks for {2} but holds {1}. Columns 3 to 5 are empty in both clue and cells, and
  // still stay false.
  EXPECT_EQ(r.columnas, (std::array<bool, 6>{true, true, false, false, false, false}));
  // Empty clues never resonate, even on empty lines.
  const Resonancia vacia = Pistas::vacias().filas_que_resuenan(Celdas{});
  EXPECT_EQ(vacia, Resonancia{});
}

// Counting stops at 2, enough to tell a unique puzzle from an ambiguous one. The checkerboard
// gives {1} to rows and columns 0 and 1, which either diagonal satisfies.
TEST(SolucionesHastaDos, CountsUpToTwo) {
  const Celdas unica = figura(
      "# # # . . ."
      "# . . . . ."
      "# . . . # #"
      ". . . . . #"
      ". . . . . ."
      ". . . . . .");
  const Celdas tablero_de_ajedrez = figura(
      "# . . . . ."
      ". # . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . .");
  Pistas sin_mascara = Pistas::vacias();
  sin_mascara.filas[0] = {4, 2};
  Pistas incompleta = Pistas::de_figura(unica);
  // Five column clues cannot describe the board, so the answer is 0 even though the clues came
  // from a solvable figure.
  incompleta.columnas.pop_back();
  const struct {
    std::string_view nombre;
    Pistas pistas;
    std::uint8_t soluciones;
  } casos[] = {
      {"corners", Pistas::de_figura(unica), 1},
      {"2x2 checkerboard", Pistas::de_figura(tablero_de_ajedrez), 2},
      {"clue without a mask", sin_mascara, 0},
      {"empty figure", Pistas::vacias(), 1},
      {"full figure", Pistas::de_figura([] { Celdas c; c.fill(true); return c; }()), 1},
      {"rows and columns disagree", [] { Pistas p = Pistas::vacias(); p.filas[0] = {1}; return p; }(), 0},
      {"five columns", incompleta, 0},
  };
  for (const auto& c : casos) EXPECT_EQ(c.pistas.soluciones_hasta_dos(), c.soluciones) << c.nombre;
}

}  // namespace
}  // namespace brimtal_vozudaz_core
