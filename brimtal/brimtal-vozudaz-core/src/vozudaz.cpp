/*
 * Runs the game over an endless series of floors derived from one seed. A move acts on the player,
 * then the enemies, then the turn count; a solved floor scores and is replaced by the next, which
 * has been requested ahead of time.
 */
#include "brimtal_vozudaz_core/vozudaz.hpp"

#include "brimtal_vozudaz_core/anticipo.hpp"

#include <fatal/fatal.hpp>

namespace brimtal_vozudaz_core {

// Espera selects how the floor is generated; a generation error ends in fatal::fail.
Piso piso_de_juego(std::uint64_t vozudaz, std::uint32_t n, Espera espera) {
  const std::uint64_t semilla = generador::semilla_de_piso(vozudaz, n);
  const Nivel& nivel = generador::nivel_de(generador::indice_de_nivel(vozudaz, n));
  auto g = espera == Espera::Alguien
               ? generador::generar_piso_en_paralelo(semilla, generador::LARGO_CAMINATA, nivel)
               : generador::generar_piso(semilla, generador::LARGO_CAMINATA, nivel);
  if (!g) fatal::fail(generador::texto(g.error()));
  return std::move(g->piso);
}

Vozudaz Vozudaz::nuevo(std::uint64_t semilla, Espera espera) {
  Vozudaz v;
  v.vozudaz = semilla;
  v.piso = piso_de_juego(semilla, 0, espera);
  v.piso_inicial = v.piso;
  anticipo::pedir(semilla, 1);
  return v;
}

std::vector<std::uint8_t> Vozudaz::huella() const {
  auto bytes = format::encode(*this);
  if (!bytes) fatal::fail("el estado del juego serializa");
  return std::move(*bytes);
}

Desenlace Vozudaz::aplicar(Jugada jugada) {
  if (terminada) return Desenlace::TERMINADA;
  if (jugada == Jugada::Reiniciar) {
    piso = piso_inicial;
    // Tested on the old count: a restart that uses up the last turns still resets the floor, but
    // ends the game.
    if (turnos <= COSTE_REINICIO) terminada = true;
    turnos = turnos > COSTE_REINICIO ? turnos - COSTE_REINICIO : 0;
    return Desenlace::APLICADA;
  }
  if (piso.aplicar_jugador(jugada) == Resultado::IMPOSIBLE) return Desenlace::RECHAZADA;
  piso.mover_enemigos();
  // Provisional, because solving the floor with the last turn clears it again below.
  if (turnos <= 1) terminada = true;
  turnos = turnos > 0 ? turnos - 1 : 0;
  if (!piso.todos_congelados() || !piso.pistas.cumplidas_por(piso.celdas_congeladas())) return Desenlace::APLICADA;

  ganados += 1;
  // Adds the turns left after paying for the winning move, so it must precede the refill.
  puntaje += turnos;
  piso_n += 1;
  // piso_n already names the new floor here; the one after it is requested next.
  piso = anticipo::piso(vozudaz, piso_n);
  anticipo::pedir(vozudaz, piso_n + 1);
  piso_inicial = piso;
  turnos = TURNOS_POR_PISO;
  terminada = false;
  return Desenlace::APLICADA;
}

Resonancia Vozudaz::resonancia() const { return piso.pistas.filas_que_resuenan(piso.celdas_congeladas()); }

const Nivel& Vozudaz::nivel() const { return generador::nivel_de(generador::indice_de_nivel(vozudaz, piso_n)); }

std::vector<Aviso> Vozudaz::avisos() const { return diagnosticar(piso); }

}  // namespace brimtal_vozudaz_core
