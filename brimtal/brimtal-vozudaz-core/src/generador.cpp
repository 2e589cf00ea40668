/*
 * Builds a floor from a seed by trial: pieces are seeded at random, a walk tries to freeze them
 * all, and the frozen cells become the figure if they pass the checks of the current step. One
 * random stream runs through all the attempts, so each starts where the last one's draws ended.
 * The same seed, walk length and level therefore give the same floor and counters.
 */
#include "brimtal_vozudaz_core/generador.hpp"

#include "caminata.hpp"

#include <algorithm>
#include <ostream>

namespace brimtal_vozudaz_core::generador {

// Each figure cell not yet seen starts a flood fill that marks its whole piece, so the number of
// starts is the number of pieces.
std::uint32_t piezas(const Celdas& figura) {
  Celdas visto{};
  std::uint32_t n = 0;
  std::array<std::uint8_t, CELDAS> pila{};
  for (std::uint8_t c = 0; c < CELDAS; ++c) {
    if (!figura[c] || visto[c]) continue;
    ++n;
    std::size_t tope = 0;
    pila[tope++] = c;
    visto[c] = true;
    while (tope > 0) {
      const std::uint8_t a = pila[--tope];
      const Pos p = Pos::de_celda(a);
      for (Direccion d : DIRECCIONES) {
        const Pos v = paso(p, d);
        if (!v.en_tablero()) continue;
        const auto i = static_cast<std::uint8_t>(v.celda());
        if (figura[i] && !visto[i]) {
          visto[i] = true;
          pila[tope++] = i;
        }
      }
    }
  }
  return n;
}

std::uint32_t interior(const Celdas& figura) {
  std::uint32_t n = 0;
  for (std::uint8_t y = 1; y <= 4; ++y) {
    for (std::uint8_t x = 1; x <= 4; ++x) n += figura[std::size_t{y} * LADO + x] ? 1 : 0;
  }
  return n;
}

// A level range of 8 to 14 gives lo 8, hi 10 and span 3, so 8, 9 or 10 enemies. When hi falls
// below lo the span is 1, which avoids an unsigned wrap and leaves lo as the only count.
Rango rango_de_enemigos(const Nivel& nivel) {
  const std::uint32_t lo = std::max<std::uint32_t>(nivel.enemigos_min, 6);
  const std::uint32_t hi = std::min<std::uint32_t>(nivel.enemigos_max, 10);
  return {lo, hi >= lo ? hi - lo + 1 : 1};
}

const Nivel& nivel_de(std::uint32_t n) { return NIVELES[std::min<std::uint32_t>(n, NIVELES.size() - 1)]; }

std::string_view texto(ErrorGenerador error) {
  switch (error) {
    case ErrorGenerador::SinTecho: return "el escalon minimo no tiene techo";
    case ErrorGenerador::MovidaIlegal: return "la movida salio de movidas_legales";
  }
  return "error del generador";
}

std::ostream& operator<<(std::ostream& out, ErrorGenerador error) { return out << texto(error); }

std::uint64_t semilla_de_piso(std::uint64_t vozudaz, std::uint32_t n) {
  return SplitMix64(vozudaz ^ (std::uint64_t{n} * GAMMA)).siguiente();
}

// The top three bits (0 to 7) pick the starting level and n moves on from it, stopping at the
// last. The sum is 64-bit, so a large n cannot wrap back to an early level.
std::uint32_t indice_de_nivel(std::uint64_t vozudaz, std::uint32_t n) {
  const std::uint64_t i = ((vozudaz >> 61) % NIVELES.size()) + n;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(i, NIVELES.size() - 1));
}

tl::expected<Generado, ErrorGenerador> generar_piso(std::uint64_t semilla, std::uint32_t largo, const Nivel& nivel) {
  const Rango rango = rango_de_enemigos(nivel);
  // Each move freezes at most one enemy, and a board has room for 35.
  if (largo < rango.lo || rango.lo >= CELDAS) return tl::unexpected(ErrorGenerador::SinTecho);

  SplitMix64 rng(semilla);
  Generado g;
  std::vector<Jugada> jugadas;
  jugadas.reserve(largo);
  const std::array<std::pair<Escalon, std::uint32_t>, 3> escalones{{
      {nivel.escalones[0], INTENTOS_POR_ESCALON},
      {nivel.escalones[1], INTENTOS_POR_ESCALON},
      {ESCALON_MINIMO, SIN_LIMITE},
  }};
  for (std::uint8_t e = 0; e < escalones.size(); ++e) {
    const auto& [escalon, maximo] = escalones[e];
    for (std::uint32_t intento = 0; intento < maximo; ++intento) {
      ++g.intentos;
      Tablero tablero = sembrar(rng, rango.lo, rango.span);
      // The walk changes its board in place, so the starting position is copied first; the
      // finished floor is built from it.
      const Tablero inicio = tablero;
      const auto exito = caminar(tablero, largo, rng, jugadas);
      if (!exito) return tl::unexpected(exito.error());
      if (!*exito) {
        ++g.caminatas_fallidas;
        continue;
      }
      const Celdas figura = tablero.figura();
      // The first check that fails decides which counter grows. The parallel generator applies the
      // same order, so a reordering here must be made there too.
      if (jugadas.size() < escalon.movidas_min) {
        ++g.caminatas_cortas;
        continue;
      }
      if (piezas(figura) > escalon.componentes_max) {
        ++g.demasiadas_piezas;
        continue;
      }
      const std::uint32_t dentro = interior(figura);
      if (dentro < escalon.interior_min || dentro > escalon.interior_max) {
        ++g.interior_fuera;
        continue;
      }
      Pistas pistas = Pistas::de_figura(figura);
      if (escalon.sin_degeneradas && pistas.degeneradas()) {
        ++g.pistas_degeneradas;
        continue;
      }
      if (pistas.soluciones_hasta_dos() != 1) {
        ++g.pistas_ambiguas;
        continue;
      }
      g.piso = inicio.a_piso();
      g.piso.pistas = std::move(pistas);
      g.piso.figura = figura;
      g.jugadas = std::move(jugadas);
      g.escalon = e;
      return g;
    }
  }
  // Reached only when the last step has used up its SIN_LIMITE attempts as well.
  return tl::unexpected(ErrorGenerador::SinTecho);
}

}  // namespace brimtal_vozudaz_core::generador
