// The generator's attempt: seeding the pieces at random and the solving walk, a random but
// goal-directed sequence of moves that tries to freeze every enemy.
//
// Thousands of attempts run per floor, most of them walks that fail, so this works on a compact
// board of its own (cell indices and bit masks) that follows the board rules move for move:
// the same moves, the same enemy steps and the same draws as the rules on a `Piso` would give.
#pragma once

#include "brimtal_vozudaz_core/generador.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace brimtal_vozudaz_core::generador {

// Off the board: a pseudo-cell whose bit is set in both masks, so it reads as a block.
inline constexpr std::uint8_t FUERA = 63;
// A board holds the player and at most 35 enemies.
inline constexpr std::size_t MAX_ENEMIGOS = CELDAS - 1;

struct Tablero {
  std::uint8_t jugador{0};
  std::uint8_t n{0};                              // enemies
  std::uint8_t libres{0};                         // enemies not frozen
  // Cell of each enemy; during a walk only frozen enemies' cells are kept here.
  std::array<std::uint8_t, MAX_ENEMIGOS> pos{};
  // The first `libres` slots: the unfrozen enemies in sequence order, and their cells.
  std::array<std::uint8_t, MAX_ENEMIGOS> activos{};
  std::array<std::uint8_t, MAX_ENEMIGOS> celda_activa{};
  std::uint64_t ocupado{std::uint64_t{1} << FUERA};  // cells holding an enemy, frozen or not
  std::uint64_t helado{std::uint64_t{1} << FUERA};   // cells holding a frozen enemy

  // The starting board of `piso` (player on the board, enemies on distinct cells).
  [[nodiscard]] static Tablero de(const Piso& piso);
  [[nodiscard]] Piso a_piso() const;
  // The slot of the unfrozen enemy on cell c; only for a cell that holds one.
  [[nodiscard]] std::uint8_t activo_en(std::uint8_t c) const {
    std::uint8_t a = 0;
    while (a + 1 < libres && celda_activa[a] != c) ++a;  // never past the last slot
    return a;
  }
  [[nodiscard]] Celdas figura() const;
};

// The level's enemy range clamped to 6 ... 10: n = lo + indice(span).
struct Rango {
  std::uint32_t lo{0};
  std::uint32_t span{1};
  bool operator==(const Rango&) const = default;
};
[[nodiscard]] Rango rango_de_enemigos(const Nivel& nivel);

// The figure checks: its 4-connected pieces, and its cells in the inner 4 x 4 square.
[[nodiscard]] std::uint32_t piezas(const Celdas& figura);
[[nodiscard]] std::uint32_t interior(const Celdas& figura);

// `sembrar`: the number of enemies, then the shuffled cells (player first, then the enemies).
[[nodiscard]] Tablero sembrar(SplitMix64& rng, std::uint32_t lo, std::uint32_t span);

// Plays at most `largo` moves on `tablero` (left where the walk ended), drawing from `rng`;
// true when every enemy froze within the walk. The moves played replace the contents of
// `jugadas`, a buffer the caller keeps across attempts so that no attempt allocates.
[[nodiscard]] tl::expected<bool, ErrorGenerador> caminar(Tablero& tablero, std::uint32_t largo, SplitMix64& rng,
                                                         std::vector<Jugada>& jugadas);

}  // namespace brimtal_vozudaz_core::generador
