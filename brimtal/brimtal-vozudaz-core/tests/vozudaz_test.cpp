/*
 * Checks the rules of a whole game: what a move costs, when a floor is won or lost, when the game
 * ends, and how seed and floor number fix board and level. Most tests put a small hand-drawn board
 * into a freshly created game, play one or two moves through `aplicar`, and compare the fields it
 * leaves. Others play the generator's own solutions or compare `huella`, the byte form of the
 * state. A fixed seed keeps each expected board reproducible.
 */
#include "brimtal_vozudaz_core/vozudaz.hpp"

#include "dibujo.hpp"

#include <gtest/gtest.h>

namespace brimtal_vozudaz_core {
namespace {

using prueba_dibujo::piso;

constexpr std::uint64_t SEMILLA = 0x2468ACE013579BDFULL;  // top bits 1: "cuesta"

// One push from a win: the block at (0, 0) stands, the enemy at (1, 0) freezes against the edge.
Piso casi_ganado() {
  // The first drawing is the live board, the second the figure to fill. Positions are (x, y) with
  // y growing downwards, and enemies are numbered in reading order: 0 is the block at (0, 0), 1
  // stands at (1, 0), 2 at (5, 5).
  return piso(
      "# o . . . ."
      ". @ . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . o",
      "# # . . . ."
      ". . . . . #"
      ". . . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . .");
}

// The same, but the push does not win: a third enemy is still free far away.
Vozudaz en_juego(std::uint32_t turnos) {
  Vozudaz v = Vozudaz::nuevo(SEMILLA);
  v.piso = casi_ganado();
  // Restart returns to `piso_inicial`, so it must hold the drawn board too, or a restart would
  // bring back the generated one.
  v.piso_inicial = v.piso;
  v.turnos = turnos;
  return v;
}

TEST(Vozudaz, NewGame) {
  const Vozudaz v = Vozudaz::nuevo(SEMILLA);
  EXPECT_EQ(v.vozudaz, SEMILLA);
  EXPECT_EQ(v.piso_n, 0U);
  EXPECT_EQ(v.turnos, 120U);
  EXPECT_EQ(v.ganados, 0U);
  EXPECT_EQ(v.puntaje, 0U);
  EXPECT_FALSE(v.terminada);
  EXPECT_EQ(v.piso, v.piso_inicial);
  // Floor 0 is seeded with the first SplitMix64 output, not with the game's seed itself.
  const auto g = generador::generar_piso(SplitMix64(SEMILLA).siguiente(), 80, generador::nivel_de(1));
  EXPECT_EQ(v.piso, g.value().piso);
  EXPECT_EQ(v.nivel().nombre, "cuesta");
  EXPECT_EQ(Vozudaz::nuevo(SEMILLA), v);
}

TEST(Vozudaz, Restarts) {
  const struct {
    std::uint32_t antes, despues;
    bool terminada;
  } casos[] = {{120, 110, false}, {25, 15, false}, {11, 1, false}, {10, 0, true}, {4, 0, true}};
  for (const auto& c : casos) {
    Vozudaz v = en_juego(c.antes);
    ASSERT_EQ(v.aplicar(Jugada::Abajo), Desenlace::APLICADA);
    // The move down already spent a turn; putting the count back isolates the restart's cost of
    // 10. So 11 leaves 1, while 10 and 4 both stop at 0 and end the game.
    v.turnos = c.antes;
    const Vozudaz movido = v;
    EXPECT_EQ(v.aplicar(Jugada::Reiniciar), Desenlace::APLICADA);
    EXPECT_EQ(v.turnos, c.despues) << c.antes;
    EXPECT_EQ(v.terminada, c.terminada) << c.antes;
    EXPECT_EQ(v.piso, v.piso_inicial);  // the enemies do not move after a restart
    EXPECT_EQ(v.ganados, movido.ganados);
    EXPECT_EQ(v.piso_n, movido.piso_n);
  }
}

TEST(Vozudaz, Turns) {
  Vozudaz v = en_juego(50);
  v.piso.jugador = {1, 5};
  v.piso_inicial = v.piso;
  // Into the edge: refused, no turn spent, nothing changes.
  const Vozudaz antes = v;
  EXPECT_EQ(v.aplicar(Jugada::Abajo), Desenlace::RECHAZADA);
  EXPECT_EQ(v, antes);
  // Waiting spends a turn and the enemies move.
  EXPECT_EQ(v.aplicar(Jugada::Quieto), Desenlace::APLICADA);
  EXPECT_EQ(v.turnos, 49U);
  EXPECT_NE(v.piso.enemigos, antes.piso.enemigos);
  EXPECT_FALSE(v.terminada);
}

TEST(Vozudaz, TheLastTurnEndsTheGame) {
  Vozudaz v = en_juego(1);
  EXPECT_EQ(v.aplicar(Jugada::Abajo), Desenlace::APLICADA);
  EXPECT_EQ(v.turnos, 0U);
  EXPECT_TRUE(v.terminada);
  const auto huella = v.huella();
  // Once ended, the game answers every move value from 0 to 5 with TERMINADA, and the equal
  // fingerprint shows the state stayed as it was.
  for (std::uint8_t j = 0; j <= 5; ++j) EXPECT_EQ(v.aplicar(static_cast<Jugada>(j)), Desenlace::TERMINADA);
  EXPECT_EQ(v.huella(), huella);
}

TEST(Vozudaz, AWinStartsTheNextFloorAtTheNextLevel) {
  const struct {
    std::uint32_t turnos;
    // The winning move spends its turn before the rest is scored: 88 adds 87. With 1 turn left it
    // adds 0, yet the win refills the turns instead of ending the game.
    std::uint32_t suma;
  } casos[] = {{88, 87}, {1, 0}, {120, 119}};
  for (const auto& c : casos) {
    Vozudaz v = en_juego(c.turnos);
    // Freeze the far enemy first so that the push wins.
    v.piso.enemigos[2].congelado = true;
    // (5, 1) is the figure's third cell.
    v.piso.enemigos[2].pos = {5, 1};
    v.ganados = 2;
    v.puntaje = 100;
    EXPECT_EQ(v.aplicar(Jugada::Arriba), Desenlace::APLICADA);
    EXPECT_EQ(v.ganados, 3U);
    EXPECT_EQ(v.puntaje, 100 + c.suma);
    EXPECT_EQ(v.piso_n, 1U);
    EXPECT_EQ(v.turnos, 120U);
    EXPECT_FALSE(v.terminada);
    EXPECT_EQ(v.piso, piso_de_juego(SEMILLA, 1));
    EXPECT_EQ(v.piso_inicial, v.piso);
    EXPECT_EQ(v.nivel().nombre, "ladera");
  }
}

TEST(Vozudaz, ALostFloorGoesOn) {
  Vozudaz v = en_juego(30);
  v.piso.enemigos[2].congelado = true;  // frozen off the figure: the push cannot win
  EXPECT_EQ(v.aplicar(Jugada::Arriba), Desenlace::APLICADA);
  EXPECT_TRUE(v.piso.muerto());
  EXPECT_EQ(v.ganados, 0U);
  EXPECT_EQ(v.turnos, 29U);
  EXPECT_FALSE(v.terminada);
  EXPECT_EQ(v.avisos(), std::vector<Aviso>{Aviso::muerto()});
  EXPECT_EQ(v.aplicar(Jugada::Reiniciar), Desenlace::APLICADA);
  EXPECT_EQ(v.piso, v.piso_inicial);
}

TEST(Vozudaz, LevelsOfFloors) {
  Vozudaz v = Vozudaz::nuevo(std::uint64_t{6} << 61);
  const char* nombres[] = {"cuesta", "ladera", "filo", "hondo", "hondo", "hondo"};
  for (std::uint32_t n = 0; n < 6; ++n) {
    v.piso_n = n;
    EXPECT_EQ(v.nivel().nombre, nombres[n]) << n;
  }
  // The largest floor number must stay on the last level: from start index 1, a 32-bit sum would
  // wrap to 0.
  v.piso_n = 4294967295U;
  EXPECT_EQ(v.nivel().nombre, "hondo");
  EXPECT_EQ(Vozudaz::nuevo(std::uint64_t{7} << 61).nivel().nombre, "ladera");
}

// The generator's own walks, played through the engine, win floor after floor.
TEST(Vozudaz, TheGeneratorsWalkWinsThroughTheEngine) {
  Vozudaz v = Vozudaz::nuevo(SEMILLA);
  Vozudaz gemelo = Vozudaz::nuevo(SEMILLA);
  std::uint32_t puntaje = 0;
  for (std::uint32_t n = 0; n < 3; ++n) {
    const auto g = generador::generar_piso(generador::semilla_de_piso(SEMILLA, n), 80,
                                           generador::nivel_de(generador::indice_de_nivel(SEMILLA, n)));
    ASSERT_EQ(v.piso, g.value().piso);
    for (Jugada j : g->jugadas) {
      ASSERT_EQ(v.aplicar(j), Desenlace::APLICADA);
      ASSERT_EQ(gemelo.aplicar(j), Desenlace::APLICADA);
      ASSERT_EQ(v.huella(), gemelo.huella());
    }
    // Each move costs one turn, so a floor scores 120 less the walk's length; a win before the
    // walk's last move would break this sum.
    puntaje += 120 - static_cast<std::uint32_t>(g->jugadas.size());
    EXPECT_EQ(v.piso_n, n + 1);
    EXPECT_EQ(v.ganados, n + 1);
    EXPECT_EQ(v.puntaje, puntaje);
    EXPECT_EQ(v.turnos, 120U);
  }
}

TEST(Vozudaz, Fingerprint) {
  Vozudaz v = en_juego(120);
  v.vozudaz = 300;
  v.piso_n = 2;
  v.ganados = 1;
  v.puntaje = 87;
  const auto piso = format::encode(v.piso).value();
  // 300 takes two bytes, low seven bits first: 0x2C with the continuation bit is 0xAC, then 2. The
  // other numbers are below 128 and take one byte each.
  std::vector<std::uint8_t> esperado{0xAC, 0x02, 2};
  esperado.insert(esperado.end(), piso.begin(), piso.end());
  esperado.insert(esperado.end(), piso.begin(), piso.end());
  esperado.insert(esperado.end(), {120, 1, 87, 0});
  EXPECT_EQ(v.huella(), esperado);
  v.terminada = true;
  EXPECT_EQ(v.huella().back(), 1);
}

TEST(Vozudaz, ResonanceOfTheLiveBoard) {
  Vozudaz v = en_juego(120);
  Resonancia r = v.resonancia();
  EXPECT_EQ(r.filas, (std::array<bool, 6>{}));
  // Column 0 matches through the block at (0, 0). Row 0 also needs (1, 0), whose enemy is still
  // free, and lines empty in the figure stay false.
  EXPECT_EQ(r.columnas, (std::array<bool, 6>{true, false, false, false, false, false}));
  v.piso.enemigos[1].congelado = true;
  r = v.resonancia();
  EXPECT_EQ(r.filas, (std::array<bool, 6>{true, false, false, false, false, false}));
  EXPECT_EQ(r.columnas, (std::array<bool, 6>{true, true, false, false, false, false}));
}

}  // namespace
}  // namespace brimtal_vozudaz_core
