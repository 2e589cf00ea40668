// The generator's compact walk against the walk written plainly on a `Piso` with the board
// rules: the same moves, the same draws and the same final board, for many seeded boards.
#include "caminata.hpp"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(Caminata, MatchesTheBoardRules) {
  std::size_t exitos = 0;
  std::vector<Jugada> jugadas;  // reused, as the generator does
  for (std::uint64_t s = 0; s < 3000; ++s) {
    SplitMix64 rng(s * 0x9E3779B97F4A7C15ULL + 17);
    Tablero tablero = sembrar(rng, 6 + static_cast<std::uint32_t>(s % 5), 1);
    Piso piso = tablero.a_piso();
    ASSERT_EQ(Tablero::de(piso).a_piso(), piso);
    SplitMix64 rng_ref = rng;
    const auto exito = caminar(tablero, LARGO_CAMINATA, rng, jugadas);
    ASSERT_TRUE(exito.has_value());
    const Referencia ref = caminar_en_piso(piso, LARGO_CAMINATA, rng_ref);
    ASSERT_EQ(jugadas, ref.jugadas) << s;
    ASSERT_EQ(*exito, ref.exito) << s;
    ASSERT_EQ(rng.estado, rng_ref.estado) << s;
    ASSERT_EQ(tablero.a_piso(), piso) << s;
    ASSERT_EQ(tablero.figura(), piso.celdas_congeladas()) << s;
    exitos += *exito ? 1 : 0;
  }
  // Both outcomes are exercised.
  EXPECT_GT(exitos, 30U);
  EXPECT_LT(exitos, 2970U);
}

}  // namespace
}  // namespace brimtal_vozudaz_core::generador
