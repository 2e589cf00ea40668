/*
 * Diagnoses why a floor can no longer be finished. A flood fill finds the cells a piece can get to
 * around the frozen enemies; the diagnosis runs it once for the player and once for each unfrozen
 * enemy, then compares those areas with the figure. Unfrozen enemies do not count as obstacles.
 */
#include "brimtal_vozudaz_core/diagnostico.hpp"

namespace brimtal_vozudaz_core {

Celdas alcanzables(const Celdas& bloqueadas, std::uint8_t x, std::uint8_t y) {
  Celdas marcadas{};
  const Pos inicio{x, y};
  if (!inicio.en_tablero()) return marcadas;
  // Cells are marked when pushed, so none enters the stack twice and CELDAS slots are enough.
  std::array<Pos, CELDAS> pila{};
  std::size_t tope = 0;
  marcadas[inicio.celda()] = true;
  pila[tope++] = inicio;
  while (tope > 0) {
    const Pos p = pila[--tope];
    for (Direccion d : DIRECCIONES) {
      const Pos v = paso(p, d);
      if (v.en_tablero() && !bloqueadas[v.celda()] && !marcadas[v.celda()]) {
        marcadas[v.celda()] = true;
        pila[tope++] = v;
      }
    }
  }
  return marcadas;
}

std::vector<Aviso> diagnosticar(const Piso& piso) {
  const Celdas bloqueadas = piso.celdas_congeladas();
  if (piso.todos_congelados()) {
    if (piso.pistas.cumplidas_por(bloqueadas)) return {};
    return {Aviso::muerto()};
  }
  for (const Enemigo& e : piso.enemigos) {
    // One block outside the figure ends the diagnosis with that single warning.
    if (e.congelado && e.pos.en_tablero() && !piso.figura[e.pos.celda()]) return {Aviso::bloque_ajeno(e.pos.celda())};
  }

  const Celdas jugador = alcanzables(bloqueadas, piso.jugador.x, piso.jugador.y);
  std::vector<Aviso> avisos;
  for (std::size_t k = 0; k < piso.enemigos.size(); ++k) {
    const Enemigo& e = piso.enemigos[k];
    if (e.congelado) continue;
    const Celdas alcance = alcanzables(bloqueadas, e.pos.x, e.pos.y);
    bool hay_blanco = false;
    bool empujable = false;
    for (std::uint8_t c = 0; c < CELDAS && !empujable; ++c) {
      // A target is an unfrozen figure cell within this enemy's reach; it is pushable once any
      // neighbour on the board lies in the player's area.
      if (!piso.figura[c] || bloqueadas[c] || !alcance[c]) continue;
      hay_blanco = true;
      const Pos blanco = Pos::de_celda(c);
      for (Direccion d : DIRECCIONES) {
        const Pos v = paso(blanco, d);
        if (v.en_tablero() && jugador[v.celda()]) {
          empujable = true;
          break;
        }
      }
    }
    if (!hay_blanco) {
      avisos.push_back(Aviso::encerrado(k));
    } else if (!empujable) {
      avisos.push_back(Aviso::sin_empuje(k));
    }
  }
  return avisos;
}

}  // namespace brimtal_vozudaz_core
