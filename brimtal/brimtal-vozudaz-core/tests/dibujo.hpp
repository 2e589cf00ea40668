// Boards drawn as text for tests: six rows of six cells, spaces ignored.
//   '@' player   'o' enemy   '#' frozen enemy   '.' empty
// Enemies are numbered in reading order. A second drawing, when given, is the figure
// ('#' wanted, anything else not); the clues are those of the figure.
#pragma once

#include "brimtal_vozudaz_core/diagnostico.hpp"
#include "brimtal_vozudaz_core/piso.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace brimtal_vozudaz_core {

inline void PrintTo(const Aviso& a, std::ostream* out) {
  *out << "Aviso{" << static_cast<int>(a.tipo) << ", " << a.indice << "}";
}

}  // namespace brimtal_vozudaz_core

namespace brimtal_vozudaz_core::prueba_dibujo {

inline Celdas celdas(std::string_view dibujo) {
  Celdas c{};
  std::size_t i = 0;
  for (char ch : dibujo) {
    if (ch == ' ') continue;
    if (i < CELDAS) c[i] = ch == '#';
    ++i;
  }
  EXPECT_EQ(i, CELDAS) << dibujo;
  return c;
}

inline Piso piso(std::string_view tablero, std::string_view figura = {}) {
  Piso p = Piso::sembrado(0, 0, {});
  std::size_t i = 0;
  for (char ch : tablero) {
    if (ch == ' ') continue;
    const Pos pos = Pos::de_celda(i);
    if (ch == '@') p.jugador = pos;
    if (ch == 'o' || ch == '#') p.enemigos.push_back({.pos = pos, .congelado = ch == '#'});
    ++i;
  }
  EXPECT_EQ(i, CELDAS) << tablero;
  if (!figura.empty()) {
    p.figura = celdas(figura);
    p.pistas = Pistas::de_figura(p.figura);
  }
  return p;
}

}  // namespace brimtal_vozudaz_core::prueba_dibujo
