// Dead-end warnings: a board can become unwinnable long before its turns run out.
#pragma once

#include "brimtal_vozudaz_core/piso.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace brimtal_vozudaz_core {

enum class TipoAviso : std::uint8_t {
  Encerrado,    // enemy `indice` can no longer reach any free cell of the figure
  SinEmpuje,    // no free figure cell enemy `indice` can reach can be pushed into by the player
  BloqueAjeno,  // a block stands on cell `indice` (y * 6 + x), which the figure does not ask for
  Muerto,       // every enemy is frozen and the blocks do not draw the figure; `indice` unused
};

struct Aviso {
  TipoAviso tipo{TipoAviso::Muerto};
  std::size_t indice{0};  // enemy index (0-based) or cell index, after `tipo`

  bool operator==(const Aviso&) const = default;

  [[nodiscard]] static Aviso encerrado(std::size_t enemigo) { return {TipoAviso::Encerrado, enemigo}; }
  [[nodiscard]] static Aviso sin_empuje(std::size_t enemigo) { return {TipoAviso::SinEmpuje, enemigo}; }
  [[nodiscard]] static Aviso bloque_ajeno(std::size_t celda) { return {TipoAviso::BloqueAjeno, celda}; }
  [[nodiscard]] static Aviso muerto() { return {TipoAviso::Muerto, 0}; }
};

// The cells reachable from (x, y) through up, down, left and right steps that never enter a
// blocked cell; the start cell counts even when blocked. All false from off the board.
[[nodiscard]] Celdas alcanzables(const Celdas& bloqueadas, std::uint8_t x, std::uint8_t y);

// The warnings that apply to `piso`, possibly none.
[[nodiscard]] std::vector<Aviso> diagnosticar(const Piso& piso);

}  // namespace brimtal_vozudaz_core
