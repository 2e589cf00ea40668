// The generator's compact walk against the walk written plainly on a `Piso` with the board
// rules: the same moves, the same draws and the same final board, for many seeded boards.
#include "caminata.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace brimtal_vozudaz_core::generador {
namespace {

struct Referencia {
  bool exito{false};
  std::vector<Jugada> jugadas;
};

Referencia caminar_en_piso(Piso& piso, std::uint32_t largo, SplitMix64& rng) {
  Referencia r;
  std::optional<std::size_t> objetivo;
  std::uint32_t paciencia = 0;
  for (std::uint32_t m = 0; m < largo && !piso.todos_congelados(); ++m) {
    if (!objetivo || paciencia == 0 || piso.enemigos[*objetivo].congelado) {
      std::vector<std::size_t> libres;
      for (std::size_t i = 0; i < piso.enemigos.size(); ++i) {
        if (!piso.enemigos[i].congelado) libres.push_back(i);
      }
      objetivo = libres[rng.indice(libres.size())];
      paciencia = 12;
    }
    const Pos blanco = piso.enemigos[*objetivo].pos;
    const std::vector<Jugada> legales = piso.movidas_legales();
    const auto destino = [&](Jugada j) { return paso(piso.jugador, *direccion_de(j)); };
    std::optional<Jugada> elegida;
    for (Jugada j : legales) {
      if (direccion_de(j) && destino(j) == blanco) {
        elegida = j;
        break;
      }
    }
    if (!elegida) {
      std::vector<Jugada> libres;
      std::vector<Jugada> congelan;
      std::vector<Jugada> empujan;
      for (Jugada j : legales) {
        if (!direccion_de(j)) continue;
        const Pos t = destino(j);
        if (!piso.movil_en(t.x, t.y)) {
          libres.push_back(j);
        } else if (std::holds_alternative<plan::Congela>(piso.plan_de(*direccion_de(j)))) {
          congelan.push_back(j);
        } else {
          empujan.push_back(j);
        }
      }
      std::vector<Jugada> cerca;
      std::uint32_t mejor = 1000;
      for (Jugada j : libres) mejor = std::min(mejor, manhattan(destino(j), blanco));
      for (Jugada j : libres) {
        if (manhattan(destino(j), blanco) == mejor) cerca.push_back(j);
      }
      if (!cerca.empty() && mejor < manhattan(piso.jugador, blanco)) {
        elegida = cerca[rng.indice(cerca.size())];
      } else if (!congelan.empty()) {
        elegida = congelan[rng.indice(congelan.size())];
      } else if (!empujan.empty()) {
        elegida = empujan[rng.indice(empujan.size())];
      } else {
        elegida = legales.front();
      }
    }
    if (!direccion_de(*elegida) || destino(*elegida) != blanco) --paciencia;
    EXPECT_NE(piso.aplicar_jugador(*elegida), Resultado::IMPOSIBLE);
    piso.mover_enemigos();
    r.jugadas.push_back(*elegida);
  }
  r.exito = piso.todos_congelados();
  return r;
}

// Walks `tablero` (the board of `piso`) both ways from `rng` and compares everything the
// generator keeps; true when the walk froze every enemy.
bool comparar(Tablero tablero, Piso piso, std::uint32_t largo, SplitMix64 rng, std::vector<Jugada>& jugadas,
              const std::string& caso) {
  SplitMix64 rng_ref = rng;
  const auto exito = caminar(tablero, largo, rng, jugadas);
  EXPECT_TRUE(exito.has_value()) << caso;
  if (!exito) return false;
  const Referencia ref = caminar_en_piso(piso, largo, rng_ref);
  EXPECT_EQ(jugadas, ref.jugadas) << caso;
  EXPECT_EQ(*exito, ref.exito) << caso;
  EXPECT_EQ(rng.estado, rng_ref.estado) << caso;
  EXPECT_EQ(tablero.a_piso(), piso) << caso;
  EXPECT_EQ(tablero.figura(), piso.celdas_congeladas()) << caso;
  return *exito;
}

TEST(Caminata, MatchesTheBoardRules) {
  std::size_t exitos = 0;
  std::vector<Jugada> jugadas;  // reused, as the generator does
  for (std::uint64_t s = 0; s < 3000; ++s) {
    SplitMix64 rng(s * 0x9E3779B97F4A7C15ULL + 17);
    Tablero tablero = sembrar(rng, 6 + static_cast<std::uint32_t>(s % 5), 1);
    Piso piso = tablero.a_piso();
    ASSERT_EQ(Tablero::de(piso).a_piso(), piso);
    const bool exito = comparar(tablero, piso, LARGO_CAMINATA, rng, jugadas, "seed " + std::to_string(s));
    if (HasFailure()) return;
    exitos += exito ? 1 : 0;
  }
  // Both outcomes are exercised.
  EXPECT_GT(exitos, 30U);
  EXPECT_LT(exitos, 2970U);
}

// Most failing walks end in a loop the walk skips to its end; every walk length lands the end
// at another point of the loop and of the patience count.
TEST(Caminata, MatchesTheBoardRulesAtEveryLevelAndWalkLength) {
  std::vector<Jugada> jugadas;
  for (std::uint32_t n = 0; n < NIVELES.size(); ++n) {
    const Rango rango = rango_de_enemigos(NIVELES[n]);
    for (std::uint64_t s = 0; s < 800; ++s) {
      const std::uint64_t semilla = semilla_de_piso(s, n);
      SplitMix64 rng(semilla);
      const auto largo = static_cast<std::uint32_t>(1 + rng.indice(2 * LARGO_CAMINATA));
      const Tablero tablero = sembrar(rng, rango.lo, rango.span);
      comparar(tablero, tablero.a_piso(), largo, rng, jugadas,
               "level " + std::to_string(n) + " seed " + std::to_string(semilla) + " length " + std::to_string(largo));
      if (HasFailure()) return;
    }
  }
}

// Boards that loop from the first move, for walks ending on either side of a target draw.
TEST(Caminata, LoopsFromTheStart) {
  const auto libre = [](std::uint8_t x, std::uint8_t y) { return Enemigo{.pos = {x, y}, .congelado = false}; };
  const auto helado = [](std::uint8_t x, std::uint8_t y) { return Enemigo{.pos = {x, y}, .congelado = true}; };
  const struct {
    const char* nombre;
    Piso piso;
  } casos[] = {
      // Boxed in a corner; the enemies close in and stick.
      {"boxed in", Piso::sembrado(0, 0, {helado(1, 0), helado(0, 1), libre(3, 3), libre(5, 0), libre(0, 5), libre(4, 4)})},
      // Up and down between two cells, the enemies beside the player on the blocked side
      // stepping with it.
      {"back and forth",
       Piso::sembrado(2, 3, {helado(2, 0), helado(2, 1), helado(0, 2), helado(1, 2), libre(3, 3), libre(4, 3)})},
  };
  std::vector<Jugada> jugadas;
  for (const auto& caso : casos) {
    for (std::uint32_t largo = 1; largo <= 40; ++largo) {
      for (std::uint64_t semilla : {1ULL, 0xC0FFEEULL}) {
        comparar(Tablero::de(caso.piso), caso.piso, largo, SplitMix64(semilla), jugadas,
                 std::string(caso.nombre) + " length " + std::to_string(largo) + " seed " + std::to_string(semilla));
      }
    }
  }
}

}  // namespace
}  // namespace brimtal_vozudaz_core::generador
