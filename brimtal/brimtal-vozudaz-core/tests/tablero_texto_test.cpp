/*
 * Checks the text drawing of a game character by character: header, column clues, rows with their
 * clues, marks for satisfied lines, and a warning where one applies. The games are built from two
 * drawings, the board first and the wanted figure second. The last test covers printing the figure
 * alone.
 */
#include "brimtal_vozudaz_core/tablero_texto.hpp"

#include "dibujo.hpp"

#include <gtest/gtest.h>

#include <string>

namespace brimtal_vozudaz_core {
namespace {

using prueba_dibujo::piso;

// Prints a warning as its type and index, so the expected text pins which warning was chosen and
// not its wording.
std::string frase_de_prueba(const Aviso& a) {
  return "aviso " + std::to_string(static_cast<int>(a.tipo)) + " " + std::to_string(a.indice);
}

Vozudaz juego(const Piso& p) {
  Vozudaz v;
  v.vozudaz = 5;  // level 0
  v.piso = p;
  v.piso_inicial = p;
  return v;
}

TEST(Pintar, WholeBoard) {
  Vozudaz v = juego(piso(
      "# # . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . o . ."
      ". . . . . ."
      ". . . . . @",
      "# # . . . ."
      ". . . . . ."
      "# . . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . ."));
  // Cell x starts at character 4 + 3x here. Row 0 matches its clue {2} and gets '<'; column 1
  // matches {1} and gets '^' at 7. Column 0 wants {1, 1} but holds one block, so it has no mark.
  const std::string esperado =
      "piso 1   nivel llano   figura de 3 bloques   turnos 120   puntaje 0\n"
      "    1                \n"
      "    1  1             \n"
      " 2  #  #  .  .  .  . <\n"
      "    .  .  .  .  .  . \n"
      " 1  .  .  .  .  .  . \n"
      "    .  .  .  o  .  . \n"
      "    .  .  .  .  .  . \n"
      "    .  .  .  .  .  @ \n"
      "       ^             \n";
  EXPECT_EQ(pintar(v, frase_de_prueba), esperado);

  v.piso_n = 1;
  v.ganados = 1;
  v.puntaje = 87;
  v.turnos = 33;
  const std::string texto = pintar(v, frase_de_prueba);
  const std::string cabecera = texto.substr(0, texto.find('\n') + 1);
  EXPECT_EQ(cabecera, "piso 2   nivel cuesta   figura de 3 bloques   turnos 33   puntaje 1087\n");
}

TEST(Pintar, CluesOfSeveralValuesAndWarnings) {
  Vozudaz v = juego(piso(
      "# . # . # ."
      ". . . . . ."
      "# . . . . ."
      ". . . . . ."
      "# @ . . . ."
      ". . . . . .",
      "# . # . # ."
      ". . . . . ."
      "# . . . . ."
      ". . . . . ."
      "# . . . . ."
      ". . . . . ."));
  v.piso.enemigos.back().congelado = true;
  v.piso.enemigos.back().pos = {5, 5};  // all frozen, wrong drawing
  // The moved block leaves row 4 and column 0 short of their clues, so both lose their marks.
  // Column 5 now holds a block its empty clue does not allow.
  const std::string texto = pintar(v, frase_de_prueba);
  // Three values in column 0: three clue lines; a row clue of three values: w = 7.
  const std::string esperado =
      "piso 1   nivel llano   figura de 5 bloques   turnos 120   puntaje 0\n"
      "        1                \n"
      "        1                \n"
      "        1     1     1    \n"
      " 1 1 1  #  .  #  .  #  . <\n"
      "        .  .  .  .  .  . \n"
      "     1  #  .  .  .  .  . <\n"
      "        .  .  .  .  .  . \n"
      "     1  .  @  .  .  .  . \n"
      "        .  .  .  .  .  # \n"
      "              ^     ^    \n"
      "  \u26a0 aviso 3 0\n";
  EXPECT_EQ(texto, esperado);
}

TEST(Revelar, Figure) {
  Piso p = Piso::sembrado(0, 0, {});
  p.figura[0] = true;
  const std::string texto = revelar(p);
  EXPECT_EQ(texto.substr(0, 4), "# . ");
  // Each row is six cells of two characters plus a newline, 13 in all.
  EXPECT_EQ(texto.size(), 6U * 13U);
  for (std::size_t y = 0; y < 6; ++y) EXPECT_EQ(texto[y * 13 + 12], '\n');
  EXPECT_EQ(texto.substr(13, 13), ". . . . . . \n");
}

}  // namespace
}  // namespace brimtal_vozudaz_core
