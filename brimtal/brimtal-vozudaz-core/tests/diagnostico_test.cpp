/*
 * Checks which warnings a drawn position earns and which cells can be reached around walls. The
 * first test runs a table of boards, each paired with a wanted figure that also supplies the
 * clues. The second floods one small wall layout from different starting cells, including starts
 * outside the board. Cells are numbered row by row from 0 to 35, so cell 6 begins the second row.
 */
#include "brimtal_vozudaz_core/diagnostico.hpp"

#include "dibujo.hpp"

#include <gtest/gtest.h>

namespace brimtal_vozudaz_core {
namespace {

using prueba_dibujo::celdas;
using prueba_dibujo::piso;

// The factories take different numbers: bloque_ajeno names a cell, encerrado and sin_empuje an
// enemy. In the misplaced case cell 6 holds enemy 2, yet the warning says 6. In the last case the
// enemy in cell 5 is number 3, because frozen enemies are numbered too. It shares a pocket with
// cell 11 and stands on a wanted cell, but the player in cell 30 cannot get in, hence sin_empuje.
// Enemy 0 has no wanted cell in its pocket, hence encerrado.
TEST(Diagnosticar, Warnings) {
  const struct {
    std::string_view nombre;
    std::string_view tablero;
    // The two walled-in boards are identical and differ only here: wanting cell 0 as well turns
    // encerrado into sin_empuje.
    std::string_view figura;
    // An empty list expects silence. This includes the board with two free enemies and a single
    // wanted cell, as both can reach it. A dead board reports only that, although its block in
    // cell 2 is also off the figure.
    std::vector<Aviso> avisos;
  } casos[] = {
      {"won", "# # . . . ."
              ". . . . . ."
              ". . @ . . ."
              ". . . . . ."
              ". . . . . ."
              ". . . . . .",
              "# # . . . ."
              ". . . . . ."
              ". . . . . ."
              ". . . . . ."
              ". . . . . ."
              ". . . . . .", {}},
      {"all frozen, wrong drawing, a block off the figure", "# . # . . ."
                                                            ". . . . . ."
                                                            ". . @ . . ."
                                                            ". . . . . ."
                                                            ". . . . . ."
                                                            ". . . . . .",
                                                            "# # . . . ."
                                                            ". . . . . ."
                                                            ". . . . . ."
                                                            ". . . . . ."
                                                            ". . . . . ."
                                                            ". . . . . .", {Aviso::muerto()}},
      {"misplaced blocks: the first one only", "# o . . . ."
                                               "# . . . . #"
                                               "o # . @ . ."
                                               ". . . . . ."
                                               ". . . . . ."
                                               ". . . . . .",
                                               "# # . . . ."
                                               ". . . . . ."
                                               ". # . . . ."
                                               ". . . . . ."
                                               ". . . . . ."
                                               ". . . . . .", {Aviso::bloque_ajeno(6)}},
      {"walled in without a figure cell", "o # . . . ."
                                          "# . . . . ."
                                          ". . . . . ."
                                          ". . . . . ."
                                          ". . . . o ."
                                          ". . . . . @",
                                          ". # . . . ."
                                          "# . . . . ."
                                          ". . . . . ."
                                          ". . . # . ."
                                          ". . . . . ."
                                          ". . . . . .", {Aviso::encerrado(0)}},
      {"walled in on a figure cell the player cannot reach", "o # . . . ."
                                                             "# . . . . ."
                                                             ". . . . . ."
                                                             ". . . . . ."
                                                             ". . . . o ."
                                                             ". . . . . @",
                                                             "# # . . . ."
                                                             "# . . . . ."
                                                             ". . . . . ."
                                                             ". . . # . ."
                                                             ". . . . . ."
                                                             ". . . . . .", {Aviso::sin_empuje(0)}},
      {"a figure cell held by another enemy still counts", ". . . . . @"
                                                           ". . . . . ."
                                                           ". . . . . ."
                                                           ". . . o . ."
                                                           ". . . . . ."
                                                           "o . . . . .",
                                                           ". . . . . ."
                                                           ". . . . . ."
                                                           ". . . . . ."
                                                           ". . . # . ."
                                                           ". . . . . ."
                                                           ". . . . . .", {}},
      {"one warning per enemy, in enemy order", "o # . . # o"
                                                "# . . . # ."
                                                ". . . . . #"
                                                ". . . . . ."
                                                ". . . . . ."
                                                "@ . . . . .",
                                                ". # . . # #"
                                                "# . . . # ."
                                                ". . . . . #"
                                                ". . . . . ."
                                                ". . . . . ."
                                                ". . . . . .", {Aviso::encerrado(0), Aviso::sin_empuje(3)}},
  };
  // Comparing whole vectors checks order and number as well as content. A mismatch prints the case
  // name and the loop goes on.
  for (const auto& c : casos) EXPECT_EQ(diagnosticar(piso(c.tablero, c.figura)), c.avisos) << c.nombre;
}

TEST(Alcanzables, FloodFill) {
  // Walls stand in cells 1, 6 and 7, which cuts the corner cell 0 off from the rest.
  const Celdas muro = celdas(
      ". # . . . ."
      "# # . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . .");
  // As a flat index (6, 0) would be cell 6, a real cell, so the column has to be range-checked by
  // itself.
  EXPECT_EQ(alcanzables(muro, 6, 0), Celdas{});
  // The same holds for a row far past the edge: the result is empty, not an error.
  EXPECT_EQ(alcanzables(muro, 0, 255), Celdas{});
  Celdas rincon{};
  // Both neighbours of the corner are walls, so the flood ends where it began.
  rincon[0] = true;
  EXPECT_EQ(alcanzables(muro, 0, 0), rincon);
  // A blocked start cell is marked and explored from.
  Celdas desde_muro{};
  // From cell 1 the flood enters cell 0 on one side and cell 2 on the other, and through cell 2
  // everything below. Only the walls in cells 6 and 7 stay out, which leaves 34 marked cells.
  desde_muro.fill(true);
  desde_muro[6] = false;
  desde_muro[7] = false;
  desde_muro[1] = true;
  const Celdas r = alcanzables(muro, 1, 0);
  EXPECT_TRUE(r[1]);
  EXPECT_TRUE(r[0]);
  // Cell 7 lies directly below the start, so starting on a wall does not let the flood pass into
  // neighbouring walls.
  EXPECT_FALSE(r[6]);
  EXPECT_FALSE(r[7]);
  EXPECT_TRUE(r[2]);
  // Cell 35 is the opposite corner, reached only by way of cell 2.
  EXPECT_TRUE(r[35]);
  EXPECT_EQ(r, desde_muro);
}

}  // namespace
}  // namespace brimtal_vozudaz_core
