// Nonogram clues of a 6 x 6 figure: their construction, the satisfaction test, the per-line
// resonance, the test for clue sets too poor to make a puzzle, and the search that counts the
// figures a clue set allows, stopping at two.
//
// A line is six cells: a row from left to right or a column from top to bottom. A line mask
// holds cell k of the line in bit k (0 ... 63). Cells of the board are indexed y * 6 + x.
#pragma once

#include <format/codec.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace brimtal_vozudaz_core {

inline constexpr std::uint8_t LADO = 6;
inline constexpr std::size_t CELDAS = 36;

// 36 cells indexed y * 6 + x.
using Celdas = std::array<bool, CELDAS>;
using Linea = std::array<bool, LADO>;
// The run lengths of one line, in order; empty for an empty line.
using Pista = std::vector<std::uint8_t>;

struct Resonancia {
  std::array<bool, LADO> filas{};
  std::array<bool, LADO> columnas{};
  bool operator==(const Resonancia&) const = default;
};

struct Pistas {
  std::vector<Pista> filas;     // row 0 first
  std::vector<Pista> columnas;  // column 0 first
  FORMAT_FIELDS(filas, columnas)

  bool operator==(const Pistas&) const = default;

  // Six empty row clues and six empty column clues.
  [[nodiscard]] static Pistas vacias();
  [[nodiscard]] static Pistas de_figura(const Celdas& figura);

  [[nodiscard]] bool cumplidas_por(const Celdas& celdas) const;
  // The sum of the row clues (for consistent clues the column sums agree).
  [[nodiscard]] std::uint32_t celdas_pedidas() const;
  [[nodiscard]] bool degeneradas() const;
  // Lines whose clue is not empty and whose runs in `celdas` equal it.
  [[nodiscard]] Resonancia filas_que_resuenan(const Celdas& celdas) const;
  // The figures that satisfy the clues, counted no further than 2. A clue set without six row
  // and six column clues admits none.
  [[nodiscard]] std::uint8_t soluciones_hasta_dos() const;
};

[[nodiscard]] Pista bloques(const Linea& linea);
// The masks whose runs equal `pista`, ascending.
[[nodiscard]] std::vector<std::uint8_t> mascaras_de(const Pista& pista);

[[nodiscard]] Linea fila_de(const Celdas& celdas, std::uint8_t y);
[[nodiscard]] Linea columna_de(const Celdas& celdas, std::uint8_t x);

}  // namespace brimtal_vozudaz_core
