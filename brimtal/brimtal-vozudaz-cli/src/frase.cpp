/*
 * Turns each engine warning into a Spanish sentence, and passes that function to the engine's text
 * board so the board prints the game's wording.
 */
#include "brimtal_vozudaz_cli/frase.hpp"

#include <brimtal_vozudaz_core/tablero_texto.hpp>

#include <fmt/format.h>

namespace brimtal_vozudaz_cli {

std::string frase(const brimtal_vozudaz_core::Aviso& aviso) {
  using brimtal_vozudaz_core::TipoAviso;
  switch (aviso.tipo) {
    case TipoAviso::Encerrado:
      return fmt::format("el enemigo {} ya no alcanza ninguna casilla libre de la figura", aviso.indice);
    case TipoAviso::SinEmpuje:
      return fmt::format("no queda casilla desde la que empujar al enemigo {}", aviso.indice);
    // Here `indice` is a cell number, not an enemy: its remainder and quotient by 6 are the
    // coordinates, from 0, so 20 reads (2, 3).
    case TipoAviso::BloqueAjeno:
      // 10 turns: what a restart costs in the engine.
      return fmt::format(
          "este piso ya no se puede ganar: hay un bloque en ({}, {}) y la figura no lo pide — reinicia con r ({} turnos)",
          aviso.indice % 6, aviso.indice / 6, 10);
    case TipoAviso::Muerto:
      return "el piso se murio: estan todos congelados y el dibujo no es el pedido";
  }
  // Reached only if `tipo` matches none of the cases, as each of them returns; the sentence is
  // then empty.
  return {};
}

std::string pintar(const brimtal_vozudaz_core::Vozudaz& juego) { return brimtal_vozudaz_core::pintar(juego, frase); }

}  // namespace brimtal_vozudaz_cli
