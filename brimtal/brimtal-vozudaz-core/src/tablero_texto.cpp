/*
 * Renders a game as plain text. The main drawing stacks a status line, the column clues, the rows
 * with their clues and marks, the column marks and the warnings, whose wording the caller
 * supplies. Another function prints just the wanted figure. Clues, cells and column marks share
 * three-character columns, so a width changed in one place must change in the others.
 */
#include "brimtal_vozudaz_core/tablero_texto.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace brimtal_vozudaz_core {

namespace {

std::size_t mas_larga(const std::vector<Pista>& pistas) {
  std::size_t n = 0;
  for (const Pista& p : pistas) n = std::max(n, p.size());
  return n;
}

// The first match decides, so the player hides whatever shares the cell and a frozen block shows
// '#' before ocupada is asked.
char caracter(const Piso& piso, std::uint8_t x, std::uint8_t y) {
  if (piso.jugador == Pos{x, y}) return '@';
  if (piso.congelado_en(x, y)) return '#';
  if (piso.ocupada(x, y)) return 'o';
  return '.';
}

}  // namespace

std::string pintar(const Vozudaz& juego, const Frase& frase) {
  const Piso& piso = juego.piso;
  const Pistas& pistas = piso.pistas;
  const Resonancia resuena = juego.resonancia();
  const std::size_t n = mas_larga(pistas.columnas);
  // Each one-digit value takes a digit and a space, plus one leading blank: two values give width
  // 5.
  const std::size_t w = 2 * mas_larga(pistas.filas) + 1;
  const std::string margen(w, ' ');
  // Static, so the lambdas can return a reference to it when a clue is missing.
  static const Pista sin_pista;
  const auto columna = [&](std::size_t x) -> const Pista& { return x < pistas.columnas.size() ? pistas.columnas[x] : sin_pista; };
  const auto fila = [&](std::size_t y) -> const Pista& { return y < pistas.filas.size() ? pistas.filas[y] : sin_pista; };

  std::string out = fmt::format("piso {}   nivel {}   figura de {} bloques   turnos {}   puntaje {}\n",
                                std::uint64_t{juego.piso_n} + 1, juego.nivel().nombre, pistas.celdas_pedidas(),
                                juego.turnos, std::uint64_t{1000} * juego.ganados + juego.puntaje);

  for (std::size_t r = 0; r < n; ++r) {
    out += margen;
    for (std::size_t x = 0; x < LADO; ++x) {
      const Pista& p = columna(x);
      // Clues are aligned at the bottom. With n = 3, {2, 1} leaves row 0 blank and prints 2 in row
      // 1 and 1 in row 2.
      if (p.size() < n - r) {
        out += "   ";
      } else {
        out += fmt::format("{:>2} ", p[r - (n - p.size())]);
      }
    }
    out += '\n';
  }

  for (std::uint8_t y = 0; y < LADO; ++y) {
    std::string valores;
    for (std::uint8_t v : fila(y)) valores += fmt::format("{} ", v);
    out += fmt::format("{:>{}}", valores, w);
    for (std::uint8_t x = 0; x < LADO; ++x) {
      out += ' ';
      out += caracter(piso, x, y);
      out += ' ';
    }
    if (resuena.filas[y]) out += '<';
    out += '\n';
  }

  out += margen;
  for (std::size_t x = 0; x < LADO; ++x) out += resuena.columnas[x] ? " ^ " : "   ";
  out += '\n';

  for (const Aviso& aviso : juego.avisos()) out += fmt::format("  \u26a0 {}\n", frase(aviso));
  return out;
}

std::string revelar(const Piso& piso) {
  std::string out;
  for (std::size_t y = 0; y < LADO; ++y) {
    for (std::size_t x = 0; x < LADO; ++x) out += piso.figura[y * LADO + x] ? "# " : ". ";
    out += '\n';
  }
  return out;
}

}  // namespace brimtal_vozudaz_core
