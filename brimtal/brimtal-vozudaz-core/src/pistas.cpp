/*
 * Converts lines of cells to run-length clues, as in a nonogram, and finds the lines that fit a
 * clue. One scan yields the runs of a line; the reverse lookup searches a table holding the runs
 * of all 64 possible lines. Counting solutions combines both: row candidates are placed from the
 * top and each column is checked against its own candidates. Throughout, bit k of a mask stands
 * for cell k of the line.
 */
#include "brimtal_vozudaz_core/pistas.hpp"

#include <algorithm>

namespace brimtal_vozudaz_core {

namespace {

// Mask 11, binary 001011, fills cells 0, 1 and 3, whose runs are {2, 1}.
Linea linea_de_mascara(std::uint8_t m) {
  Linea linea{};
  for (std::uint8_t k = 0; k < LADO; ++k) linea[k] = ((m >> k) & 1U) != 0;
  return linea;
}

// The runs of every one of the 64 masks, computed once.
const std::array<Pista, 64>& bloques_por_mascara() {
  static const std::array<Pista, 64> tabla = [] {
    std::array<Pista, 64> t;
    for (std::uint8_t m = 0; m < 64; ++m) t[m] = bloques(linea_de_mascara(m));
    return t;
  }();
  return tabla;
}

// An empty clue never resonates, even though a blank line has exactly those runs.
bool resuena(const Pista& pista, const Linea& linea) { return !pista.empty() && bloques(linea) == pista; }

// The candidate masks of one line, ascending.
struct Candidatas {
  // Only the first n entries count; the rest stay zero, which is itself a valid mask.
  std::array<std::uint8_t, 64> mascaras{};
  std::uint8_t n{0};
};

// {4} yields masks 15, 30 and 60, the empty clue only mask 0, and {7} none.
Candidatas candidatas_de(const Pista& pista) {
  Candidatas c;
  const auto& tabla = bloques_por_mascara();
  for (std::uint8_t m = 0; m < 64; ++m) {
    if (tabla[m] == pista) c.mascaras[c.n++] = m;
  }
  return c;
}

// Depth-first placement of row masks, row by row, that prunes a row choice as soon as one
// column can no longer be completed and stops at the second solution.
struct Busqueda {
  std::array<Candidatas, LADO> filas;
  std::array<Candidatas, LADO> columnas;
  // Bit y of prefijos[x] is the cell at column x, row y, for the rows placed so far.
  std::array<std::uint8_t, LADO> prefijos{};
  std::uint8_t contador{0};

  // The XOR marks differing cells and p hides the undecided rows. With p = 3 and prefix 1,
  // candidate 5 fits since (5 ^ 1) & 3 is 0, but 15 does not.
  bool columna_cabe(std::uint8_t x, std::uint8_t p) const {
    const Candidatas& c = columnas[x];
    for (std::uint8_t i = 0; i < c.n; ++i) {
      if (((c.mascaras[i] ^ prefijos[x]) & p) == 0) return true;
    }
    return false;
  }

  void bajar(std::uint8_t y) {
    if (contador >= 2) return;
    // The check after the last row compared all six bits of every column, so this is a full
    // solution.
    if (y == LADO) {
      ++contador;
      return;
    }
    const std::uint8_t p = static_cast<std::uint8_t>((2U << y) - 1U);  // bits 0 ... y
    const std::uint8_t bit = static_cast<std::uint8_t>(1U << y);
    const Candidatas& fila = filas[y];
    for (std::uint8_t i = 0; i < fila.n; ++i) {
      const std::uint8_t m = fila.mascaras[i];
      for (std::uint8_t x = 0; x < LADO; ++x) {
        if ((m >> x) & 1U) prefijos[x] |= bit;
      }
      bool caben = true;
      for (std::uint8_t x = 0; x < LADO && caben; ++x) caben = columna_cabe(x, p);
      if (caben) bajar(static_cast<std::uint8_t>(y + 1));
      // The loop above only sets bits, so this row must be cleared before the next mask is tried.
      for (auto& prefijo : prefijos) prefijo = static_cast<std::uint8_t>(prefijo & ~bit);
      if (contador > 1) break;
    }
  }
};

}  // namespace

Pista bloques(const Linea& linea) {
  Pista runs;
  std::uint8_t n = 0;
  for (bool lleno : linea) {
    if (lleno) {
      ++n;
    } else if (n != 0) {
      runs.push_back(n);
      n = 0;
    }
  }
  // A run that touches the end of the line has no empty cell to close it.
  if (n != 0) runs.push_back(n);
  return runs;
}

std::vector<std::uint8_t> mascaras_de(const Pista& pista) {
  const Candidatas c = candidatas_de(pista);
  return {c.mascaras.begin(), c.mascaras.begin() + c.n};
}

Linea fila_de(const Celdas& celdas, std::uint8_t y) {
  Linea linea{};
  for (std::uint8_t x = 0; x < LADO; ++x) linea[x] = celdas[y * LADO + x];
  return linea;
}

Linea columna_de(const Celdas& celdas, std::uint8_t x) {
  Linea linea{};
  for (std::uint8_t y = 0; y < LADO; ++y) linea[y] = celdas[y * LADO + x];
  return linea;
}

// Six empty clues per side, not zero clues: soluciones_hasta_dos finds one solution here, the
// blank board.
Pistas Pistas::vacias() { return Pistas{.filas = std::vector<Pista>(LADO), .columnas = std::vector<Pista>(LADO)}; }

Pistas Pistas::de_figura(const Celdas& figura) {
  Pistas p;
  p.filas.reserve(LADO);
  p.columnas.reserve(LADO);
  for (std::uint8_t y = 0; y < LADO; ++y) p.filas.push_back(bloques(fila_de(figura, y)));
  for (std::uint8_t x = 0; x < LADO; ++x) p.columnas.push_back(bloques(columna_de(figura, x)));
  return p;
}

// Any drawing with the same clues passes, not just the figure they came from.
bool Pistas::cumplidas_por(const Celdas& celdas) const { return de_figura(celdas) == *this; }

// Rows alone suffice, since the columns describe the same cells again.
std::uint32_t Pistas::celdas_pedidas() const {
  std::uint32_t n = 0;
  for (const Pista& fila : filas) {
    for (std::uint8_t v : fila) n += v;
  }
  return n;
}

bool Pistas::degeneradas() const {
  // An empty clue passes too, so blank lines do not break the all-ones test.
  const auto solo_unos = [](const std::vector<Pista>& lineas) {
    return std::all_of(lineas.begin(), lineas.end(), [](const Pista& p) {
      return std::all_of(p.begin(), p.end(), [](std::uint8_t v) { return v == 1; });
    });
  };
  const auto alguna_llena = [](const std::vector<Pista>& lineas) {
    return std::any_of(lineas.begin(), lineas.end(), [](const Pista& p) { return p == Pista{LADO}; });
  };
  const auto vacias_de = [](const std::vector<Pista>& lineas) {
    return std::count_if(lineas.begin(), lineas.end(), [](const Pista& p) { return p.empty(); });
  };
  return (solo_unos(filas) && solo_unos(columnas)) || alguna_llena(filas) || alguna_llena(columnas) ||
         vacias_de(filas) >= 4 || vacias_de(columnas) >= 4;
}

Resonancia Pistas::filas_que_resuenan(const Celdas& celdas) const {
  Resonancia r;
  for (std::uint8_t i = 0; i < LADO; ++i) {
    r.filas[i] = i < filas.size() && resuena(filas[i], fila_de(celdas, i));
    r.columnas[i] = i < columnas.size() && resuena(columnas[i], columna_de(celdas, i));
  }
  return r;
}

// Returns 0 for no solution, 1 for a unique one and 2 for two or more.
std::uint8_t Pistas::soluciones_hasta_dos() const {
  if (filas.size() != LADO || columnas.size() != LADO) return 0;
  Busqueda b;
  for (std::uint8_t i = 0; i < LADO; ++i) {
    b.filas[i] = candidatas_de(filas[i]);
    b.columnas[i] = candidatas_de(columnas[i]);
    if (b.filas[i].n == 0 || b.columnas[i].n == 0) return 0;
  }
  b.bajar(0);
  return b.contador;
}

}  // namespace brimtal_vozudaz_core
