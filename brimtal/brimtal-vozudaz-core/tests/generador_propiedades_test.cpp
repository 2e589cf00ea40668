// Properties of generated floors over a few hundred seeds at every level.
#include "brimtal_vozudaz_core/generador.hpp"

#include <gtest/gtest.h>

#include <set>

namespace brimtal_vozudaz_core::generador {
namespace {

TEST(GenerarPiso, EveryFloorIsAUniquePuzzleItsWalkSolves) {
  std::set<std::uint8_t> escalones;
  for (std::uint32_t n = 0; n < 200; ++n) {
    const std::uint32_t nivel = n % 5;
    const auto g = generar_piso(semilla_de_piso(0xF00D, n), LARGO_CAMINATA, nivel_de(nivel));
    ASSERT_TRUE(g.has_value()) << n;
    const Piso& p = g->piso;
    escalones.insert(g->escalon);

    // 6 to 10 enemies within the level's range, none frozen, on distinct cells off the player's.
    const std::size_t enemigos = p.enemigos.size();
    EXPECT_GE(enemigos, std::max<std::size_t>(6, NIVELES[nivel].enemigos_min)) << n;
    EXPECT_LE(enemigos, std::min<std::size_t>(10, NIVELES[nivel].enemigos_max)) << n;
    std::set<std::size_t> celdas{p.jugador.celda()};
    for (const Enemigo& e : p.enemigos) {
      EXPECT_FALSE(e.congelado);
      EXPECT_TRUE(e.pos.en_tablero());
      celdas.insert(e.pos.celda());
    }
    EXPECT_EQ(celdas.size(), enemigos + 1) << n;

    // The figure has one cell per enemy and the clues pin it down.
    EXPECT_EQ(static_cast<std::size_t>(std::count(p.figura.begin(), p.figura.end(), true)), enemigos) << n;
    EXPECT_EQ(p.pistas, Pistas::de_figura(p.figura)) << n;
    EXPECT_EQ(p.pistas.celdas_pedidas(), enemigos) << n;
    EXPECT_EQ(p.pistas.soluciones_hasta_dos(), 1) << n;
    if (g->escalon < 2) {
      EXPECT_FALSE(p.pistas.degeneradas()) << n;
    }
    const Escalon& e = g->escalon < 2 ? NIVELES[nivel].escalones[g->escalon] : ESCALON_MINIMO;
    EXPECT_GE(g->jugadas.size(), e.movidas_min) << n;
    EXPECT_LE(g->jugadas.size(), LARGO_CAMINATA) << n;
    EXPECT_EQ(g->intentos, 1 + g->caminatas_fallidas + g->caminatas_cortas + g->demasiadas_piezas +
                               g->interior_fuera + g->pistas_degeneradas + g->pistas_ambiguas)
        << n;

    // Replayed with the board rules, the walk freezes every enemy exactly on the figure.
    Piso juego = p;
    for (Jugada j : g->jugadas) {
      ASSERT_FALSE(juego.todos_congelados()) << n;
      ASSERT_NE(juego.aplicar_jugador(j), Resultado::IMPOSIBLE) << n;
      juego.mover_enemigos();
    }
    EXPECT_TRUE(juego.resuelto()) << n;
    EXPECT_EQ(juego.celdas_congeladas(), p.figura) << n;
  }
  EXPECT_TRUE(escalones.count(0) && escalones.count(1));
}

}  // namespace
}  // namespace brimtal_vozudaz_core::generador
