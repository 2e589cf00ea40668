#include "caminata.hpp"

#include <algorithm>
#include <bit>
#include <numeric>

namespace brimtal_vozudaz_core::generador {

namespace {

inline constexpr std::uint32_t PACIENCIA = 12;
inline constexpr std::uint8_t QUIETO = 4;
inline constexpr std::size_t FILAS_DE_TABLA = 64;  // the cells and the FUERA pseudo-cell

constexpr std::uint64_t bit(std::uint8_t c) { return std::uint64_t{1} << c; }
constexpr bool en(std::uint64_t mascara, std::uint8_t c) { return ((mascara >> c) & 1U) != 0; }

struct Tablas {
  // The neighbour of a cell up, down, left and right; FUERA off the board and from FUERA.
  std::array<std::array<std::uint8_t, 4>, FILAS_DE_TABLA> vecino{};
  // For the player on p and an enemy on c, the cells that bring the enemy closer, in the order
  // the enemy tries them (the vertical step first), without the player's own cell; FUERA pads.
  std::array<std::array<std::array<std::uint8_t, 2>, CELDAS>, CELDAS> hacia{};
  // The same cells as one mask, the padding left out.
  std::array<std::array<std::uint64_t, CELDAS>, CELDAS> hacia_mascara{};
  // The directions whose step from p brings the player closer to cell b. A step changes the
  // distance by exactly one, so among the steps open to the player these are the nearest
  // ones whenever they are nearer than p itself.
  std::array<std::array<std::uint8_t, CELDAS>, CELDAS> hacia_blanco{};
  // For the player on p and a four-bit mask of directions, the cells that a step in one of
  // them brings the player closer to.
  std::array<std::array<std::uint64_t, 16>, CELDAS> zona{};
  // The k-th set bit of a four-bit mask of directions, and how many bits it has (a table: the
  // portable build has no population-count instruction).
  std::array<std::array<std::uint8_t, 4>, 16> enesimo{};
  std::array<std::uint8_t, 16> cuantas{};
};

constexpr Tablas construir_tablas() {
  Tablas t;
  for (auto& v : t.vecino) v = {FUERA, FUERA, FUERA, FUERA};
  for (int c = 0; c < static_cast<int>(CELDAS); ++c) {
    const int x = c % LADO;
    const int y = c / LADO;
    t.vecino[c] = {
        static_cast<std::uint8_t>(y > 0 ? c - LADO : FUERA),
        static_cast<std::uint8_t>(y < LADO - 1 ? c + LADO : FUERA),
        static_cast<std::uint8_t>(x > 0 ? c - 1 : FUERA),
        static_cast<std::uint8_t>(x < LADO - 1 ? c + 1 : FUERA),
    };
  }
  for (int p = 0; p < static_cast<int>(CELDAS); ++p) {
    for (int c = 0; c < static_cast<int>(CELDAS); ++c) {
      const int px = p % LADO;
      const int py = p / LADO;
      const int ex = c % LADO;
      const int ey = c / LADO;
      std::array<std::uint8_t, 2> h{FUERA, FUERA};
      std::size_t k = 0;
      const int vertical = py < ey ? c - LADO : py > ey ? c + LADO : -1;
      const int horizontal = px < ex ? c - 1 : px > ex ? c + 1 : -1;
      if (vertical >= 0 && vertical != p) h[k++] = static_cast<std::uint8_t>(vertical);
      if (horizontal >= 0 && horizontal != p) h[k++] = static_cast<std::uint8_t>(horizontal);
      t.hacia[p][c] = h;
      for (std::uint8_t celda : h) {
        if (celda != FUERA) t.hacia_mascara[p][c] |= bit(celda);
      }
    }
  }
  for (int p = 0; p < static_cast<int>(CELDAS); ++p) {
    for (int b = 0; b < static_cast<int>(CELDAS); ++b) {
      const int px = p % LADO;
      const int py = p / LADO;
      const int bx = b % LADO;
      const int by = b / LADO;
      t.hacia_blanco[p][b] = static_cast<std::uint8_t>((by < py ? 1U : 0U) | (by > py ? 2U : 0U) |
                                                       (bx < px ? 4U : 0U) | (bx > px ? 8U : 0U));
    }
  }
  for (int p = 0; p < static_cast<int>(CELDAS); ++p) {
    for (unsigned m = 0; m < 16; ++m) {
      for (int b = 0; b < static_cast<int>(CELDAS); ++b) {
        if ((t.hacia_blanco[p][b] & m) != 0) t.zona[p][m] |= bit(static_cast<std::uint8_t>(b));
      }
    }
  }
  for (unsigned m = 0; m < 16; ++m) {
    std::uint8_t k = 0;
    for (std::uint8_t d = 0; d < 4; ++d) {
      if ((m >> d) & 1U) t.enesimo[m][k++] = d;
    }
    t.cuantas[m] = k;
  }
  return t;
}

constexpr Tablas TABLAS = construir_tablas();

// Every free enemy, in sequence order, steps to the first free cell that brings it closer.
// A padded candidate is FUERA, which reads as taken. Most enemies at most moves find both
// cells taken, which one test of the mask tells.
std::uint64_t mover_enemigos(std::uint8_t jugador, std::uint8_t libres, std::uint8_t* celdas, std::uint64_t ocupado) {
  const auto& hacia = TABLAS.hacia[jugador];
  const auto& mascara = TABLAS.hacia_mascara[jugador];
  for (std::uint8_t a = 0; a < libres; ++a) {
    const std::uint8_t c = celdas[a];
    if ((mascara[c] & ~ocupado) == 0) continue;
    const std::uint8_t candidata = en(ocupado, hacia[c][0]) ? hacia[c][1] : hacia[c][0];
    ocupado ^= bit(c) | bit(candidata);
    celdas[a] = candidata;
  }
  return ocupado;
}

// The patience after `n` more moves that all spend one, from `paciencia`, and the targets
// drawn on the way: one each time it has run out.
struct Espera {
  std::uint32_t paciencia;
  std::uint32_t sorteos;
};
constexpr Espera esperar(std::uint32_t paciencia, std::uint32_t n) {
  if (n <= paciencia) return {paciencia - n, 0};
  const std::uint32_t sorteos = (n - paciencia - 1) / PACIENCIA + 1;
  // The last draw came at move paciencia + (sorteos - 1) * PACIENCIA, and each move since spent one.
  return {PACIENCIA - (n - paciencia - (sorteos - 1) * PACIENCIA), sorteos};
}

}  // namespace

Tablero Tablero::de(const Piso& piso) {
  Tablero t;
  t.jugador = static_cast<std::uint8_t>(piso.jugador.celda());
  t.n = static_cast<std::uint8_t>(piso.enemigos.size());
  for (std::uint8_t i = 0; i < t.n; ++i) {
    const auto c = static_cast<std::uint8_t>(piso.enemigos[i].pos.celda());
    t.pos[i] = c;
    t.ocupado |= bit(c);
    if (piso.enemigos[i].congelado) {
      t.helado |= bit(c);
    } else {
      t.celda_activa[t.libres] = c;
      t.activos[t.libres++] = i;
    }
  }
  return t;
}

Piso Tablero::a_piso() const {
  std::vector<Enemigo> enemigos;
  enemigos.reserve(n);
  for (std::uint8_t i = 0; i < n; ++i) enemigos.push_back({.pos = Pos::de_celda(pos[i]), .congelado = en(helado, pos[i])});
  const Pos p = Pos::de_celda(jugador);
  return Piso::sembrado(p.x, p.y, std::move(enemigos));
}

Celdas Tablero::figura() const {
  Celdas c{};
  for (std::uint8_t i = 0; i < CELDAS; ++i) c[i] = en(helado, i);
  return c;
}

Tablero sembrar(SplitMix64& rng, std::uint32_t lo, std::uint32_t span) {
  const auto n = static_cast<std::uint8_t>(lo + rng.indice(span));
  std::array<std::uint8_t, CELDAS> celdas{};
  std::iota(celdas.begin(), celdas.end(), std::uint8_t{0});
  rng.barajar(std::span<std::uint8_t>(celdas));
  Tablero t;
  t.jugador = celdas[0];
  t.n = n;
  t.libres = n;
  for (std::uint8_t i = 0; i < n; ++i) {
    const std::uint8_t c = celdas[i + 1];
    t.pos[i] = c;
    t.activos[i] = i;
    t.celda_activa[i] = c;
    t.ocupado |= bit(c);
  }
  return t;
}

tl::expected<bool, ErrorGenerador> caminar(Tablero& t, std::uint32_t largo, SplitMix64& rng,
                                           std::vector<Jugada>& jugadas) {
  jugadas.clear();
  // The hot state in locals: the byte stores into the board's arrays may alias anything, so
  // fields read through `t` would be loaded again after each of them.
  std::uint8_t jugador = t.jugador;
  std::uint8_t libres = t.libres;
  std::uint64_t ocupado = t.ocupado;
  std::uint64_t helado = t.helado;
  std::uint8_t* const celda_activa = t.celda_activa.data();
  bool con_objetivo = false;  // a live target; false also once it froze
  std::uint8_t objetivo = 0;  // its slot
  std::uint32_t paciencia = 0;
  // Most walks that fail end in a loop: the player boxed in, or stepping back and forth, with
  // the enemies stuck or following. Once a move is "blind" (the same for every target: no step
  // open to the player pushes an enemy or brings the player closer to one), nothing the walk
  // draws changes it; so once the board repeats after one or two blind moves, every move to the
  // end repeats it too, and only the target draws are left to count.
  std::uint32_t ciegas = 0;            // blind moves in a row, up to this one
  std::uint8_t jugador_antes = FUERA;  // the board at the start of the last blind move
  std::uint64_t ocupado_antes = 0;
  // The enemies' cells at the start of the last two blind moves, by the move's parity: a copy
  // is cheaper than the moves it takes to confirm a loop of two any other way.
  std::array<std::array<std::uint8_t, MAX_ENEMIGOS>, 2> fotos{};
  for (std::uint32_t m = 0; m < largo && libres > 0; ++m) {
    // The target: kept until it freezes or the patience runs out.
    if (!con_objetivo || paciencia == 0) {
      objetivo = static_cast<std::uint8_t>(rng.indice(libres));
      con_objetivo = true;
      paciencia = PACIENCIA;
    }
    const std::uint8_t blanco = celda_activa[objetivo];
    const std::uint8_t p = jugador;
    const auto& destino = TABLAS.vecino[p];

    // What each direction would do, as four-bit masks of directions.
    unsigned bloqueado = 0;
    unsigned mueve = 0;
    unsigned congela = 0;
    unsigned al_blanco = 0;
    for (std::uint8_t d = 0; d < 4; ++d) {
      const std::uint8_t c = destino[d];
      const std::uint8_t mas_alla = TABLAS.vecino[c][d];
      const bool es_helado = en(helado, c);
      const bool es_ocupado = en(ocupado, c);
      const bool tope = en(helado, mas_alla);
      bloqueado |= static_cast<unsigned>(es_helado || (es_ocupado && !tope && en(ocupado, mas_alla))) << d;
      mueve |= static_cast<unsigned>(!es_ocupado) << d;
      congela |= static_cast<unsigned>(es_ocupado && !es_helado && tope) << d;
      al_blanco |= static_cast<unsigned>(c == blanco) << d;
    }
    const unsigned legales = ~bloqueado & 0xFU;
    const unsigned empuja = legales & ~mueve & ~congela;

    // The first rule that yields a move decides: push the target, approach it, push another
    // enemy (freezing pushes first), or the first legal move.
    std::uint8_t elegida = QUIETO;
    bool ciega = false;
    if (const unsigned r1 = al_blanco & legales; r1 != 0) {
      elegida = static_cast<std::uint8_t>(std::countr_zero(r1));
    } else {
      const unsigned cerca = TABLAS.hacia_blanco[p][blanco] & mueve;
      const auto tomar = [&](unsigned grupo) {
        return TABLAS.enesimo[grupo][rng.indice(TABLAS.cuantas[grupo])];
      };
      if (cerca != 0) {
        elegida = tomar(cerca);
      } else if (congela != 0) {
        elegida = tomar(congela);
      } else if (empuja != 0) {
        elegida = tomar(empuja);
      } else {
        if (legales != 0) elegida = static_cast<std::uint8_t>(std::countr_zero(legales));
        // Here no step pushes an enemy; it stays the move for any target when no free step
        // nears any unfrozen enemy.
        ciega = (ocupado & ~helado & TABLAS.zona[p][mueve]) == 0;
      }
    }

    if (elegida == QUIETO || destino[elegida] != blanco) --paciencia;
    if (elegida != QUIETO) {
      const std::uint8_t c = destino[elegida];
      if ((mueve >> elegida) & 1U) {
        jugador = c;
      } else if ((congela >> elegida) & 1U) {
        helado |= bit(c);
        t.libres = libres;
        const std::uint8_t f = t.activo_en(c);
        t.pos[t.activos[f]] = c;
        // Later slots move up one, keeping sequence order.
        std::copy(t.activos.begin() + f + 1, t.activos.begin() + libres, t.activos.begin() + f);
        std::copy(celda_activa + f + 1, celda_activa + libres, celda_activa + f);
        if (f == objetivo) {
          con_objetivo = false;
        } else if (f < objetivo) {
          --objetivo;
        }
        --libres;
      } else if ((empuja >> elegida) & 1U) {
        const std::uint8_t mas_alla = TABLAS.vecino[c][elegida];
        ocupado ^= bit(c) | bit(mas_alla);
        t.libres = libres;
        celda_activa[t.activo_en(c)] = mas_alla;
        jugador = c;
      } else {
        return tl::unexpected(ErrorGenerador::MovidaIlegal);
      }
    }
    const std::uint64_t ocupado_al_mover = ocupado;
    if (ciega) fotos[m & 1] = t.celda_activa;
    ocupado = mover_enemigos(jugador, libres, celda_activa, ocupado);
    jugadas.push_back(static_cast<Jugada>(elegida));

    if (!ciega) {
      ciegas = 0;
      continue;
    }
    ++ciegas;
    // A blind move neither pushes nor freezes, so only the player's and the enemies' cells can
    // have changed; the occupied cells stay the same only when no enemy moved.
    std::uint32_t periodo = 0;
    if (jugador == p && ocupado == ocupado_al_mover) {
      periodo = 1;
    } else if (ciegas >= 2 && jugador == jugador_antes && ocupado == ocupado_antes &&
               std::equal(celda_activa, celda_activa + libres, fotos[(m + 1) & 1].begin())) {
      periodo = 2;  // the board of two moves ago, the one at the start of the last blind move
    }
    jugador_antes = p;
    ocupado_antes = ocupado_al_mover;
    if (periodo == 0) continue;

    // The board now is the one `periodo` moves ago. Skip whole rounds of the loop; a last odd
    // move of a loop of two is played as usual.
    const std::uint32_t salto = (largo - m - 1) / periodo * periodo;
    const std::size_t hechas = jugadas.size();
    const Jugada primera = jugadas[hechas - periodo];  // the moves of the loop, alike for a loop of one
    const Jugada segunda = jugadas[hechas - 1];
    jugadas.insert(jugadas.end(), salto, primera);
    if (segunda != primera) {
      for (std::size_t i = hechas + 1; i < jugadas.size(); i += 2) jugadas[i] = segunda;
    }
    const Espera espera = esperar(paciencia, salto);
    paciencia = espera.paciencia;
    rng.saltar(espera.sorteos);
    m += salto;
  }
  t.jugador = jugador;
  t.libres = libres;
  t.ocupado = ocupado;
  t.helado = helado;
  for (std::uint8_t a = 0; a < libres; ++a) t.pos[t.activos[a]] = celda_activa[a];
  return libres == 0;
}

}  // namespace brimtal_vozudaz_core::generador
