/*
 * Plays the board rules on small drawn boards and checks what each call answers and leaves behind.
 * A turn has two halves: aplicar_jugador makes the player's move, whose outcome plan_de can tell
 * beforehand for a direction, and mover_enemigos then walks the enemies. aplicar joins the halves
 * and leaves out the second when the move is impossible. The helper piso turns a drawing of 36
 * cells into a Piso with its enemies numbered in reading order, so the indexes expected here
 * follow from the drawings. The last tests cover queries, won and lost floors, and the byte form
 * with the inputs it refuses.
 */
#include "brimtal_vozudaz_core/piso.hpp"

#include "dibujo.hpp"

#include <format/codec.hpp>

#include <gtest/gtest.h>

namespace brimtal_vozudaz_core {
namespace {

using prueba_dibujo::piso;

TEST(PlanDe, EveryKindOfMove) {
  const struct {
    std::string_view nombre;
    // Six rows of six cells with no line breaks, top row first: @ is the player, o an enemy that
    // can move, # a frozen one. A Pos is {x, y} with y growing downwards, so the player in "step"
    // stands at {2, 1}.
    std::string_view tablero;
    Direccion d;
    // Congela carries only the enemy's index, since neither piece changes cell. Frozen enemies
    // count in the numbering: in "push against a block" the # in the top row is 0, so the pushed
    // enemy is 1.
    Plan plan;
  } casos[] = {
      {"step", ". . . . . ."
               ". . @ . . ."
               ". . . . . ."
               ". . . . . ."
               ". . . . . ."
               ". . . . . .", Direccion::Derecha, plan::Mueve{{3, 1}}},
      {"into the edge", "@ . . . . ."
                        ". . . . . ."
                        ". . . . . ."
                        ". . . . . ."
                        ". . . . . ."
                        ". . . . . .", Direccion::Arriba, plan::Bloqueado{}},
      {"into the left edge", ". . . . . ."
                             "@ . . . . ."
                             ". . . . . ."
                             ". . . . . ."
                             ". . . . . ."
                             ". . . . . .", Direccion::Izquierda, plan::Bloqueado{}},
      {"into a block", ". . . . . ."
                       ". # @ . . ."
                       ". . . . . ."
                       ". . . . . ."
                       ". . . . . ."
                       ". . . . . .", Direccion::Izquierda, plan::Bloqueado{}},
      {"push", ". . . . . ."
               ". . @ o . ."
               ". . . . . ."
               ". . . . . ."
               ". . . . . ."
               ". . . . . .", Direccion::Derecha, plan::Empuja{.enemigo = 0, .enemigo_a = {4, 1}, .jugador_a = {3, 1}}},
      {"push against the edge", ". . . . . ."
                                ". . . . @ o"
                                ". . . . . ."
                                ". . . . . ."
                                ". . . . . ."
                                ". . . . . .", Direccion::Derecha, plan::Congela{0}},
      {"push against a block", ". . # . . ."
                               ". . o . . ."
                               ". . @ . . ."
                               ". . # . . ."
                               ". . . . . ."
                               ". . . . . .", Direccion::Arriba, plan::Congela{1}},
      {"two enemies in a row", ". . . . . ."
                               ". . . . . ."
                               ". o o @ . ."
                               ". . . . . ."
                               ". . . . . ."
                               ". . . . . .", Direccion::Izquierda, plan::Bloqueado{}},
      {"push down to the bottom", ". . . . . ."
                                  ". . . . . ."
                                  ". . . . . ."
                                  ". . . . . ."
                                  ". . . @ . ."
                                  "# . . o . .", Direccion::Abajo, plan::Congela{1}},
  };
  for (const auto& c : casos) {
    const Piso p = piso(c.tablero);
    EXPECT_EQ(p.plan_de(c.d), c.plan) << c.nombre;
  }
}

// Only the player's half of a turn runs here. In "step" the enemy at (5, 2) stays where it is
// although the player ends in its row at (2, 2) with free cells between them.
TEST(AplicarJugador, OutcomesAndEffects) {
  const struct {
    std::string_view nombre;
    std::string_view antes;
    // A raw byte instead of a Jugada lets the table pass values outside the enum. 0 to 3 are up,
    // down, left and right, 4 waits, 5 restarts and 6 is no move.
    std::uint8_t jugada;
    Resultado resultado;
    std::string_view despues;
  } casos[] = {
      {"step", ". . . . . ."
               ". . @ . . ."
               ". . . . . o"
               ". . . . . ."
               ". . . . . ."
               ". . . . . .", 1, Resultado::PASO,
               ". . . . . ."
               ". . . . . ."
               ". . @ . . o"
               ". . . . . ."
               ". . . . . ."
               ". . . . . ."},
      {"push moves the player into the enemy's cell", ". . . . . ."
                                                      ". . @ o . ."
                                                      ". . . . . ."
                                                      ". . . . . ."
                                                      ". . . . . ."
                                                      ". . . . . .", 3, Resultado::EMPUJE,
                                                      ". . . . . ."
                                                      ". . . @ o ."
                                                      ". . . . . ."
                                                      ". . . . . ."
                                                      ". . . . . ."
                                                      ". . . . . ."},
      {"freeze keeps both in place", ". . . . . ."
                                     ". . . . . ."
                                     "o @ . . . ."
                                     ". . . . . ."
                                     ". . . . . ."
                                     ". . . . . .", 2, Resultado::CONGELA,
                                     ". . . . . ."
                                     ". . . . . ."
                                     "# @ . . . ."
                                     ". . . . . ."
                                     ". . . . . ."
                                     ". . . . . ."},
      {"blocked changes nothing", ". . . . . ."
                                  ". . . . . ."
                                  ". o o @ . ."
                                  ". . . . . ."
                                  ". . . . . ."
                                  ". . . . . .", 2, Resultado::IMPOSIBLE,
                                  ". . . . . ."
                                  ". . . . . ."
                                  ". o o @ . ."
                                  ". . . . . ."
                                  ". . . . . ."
                                  ". . . . . ."},
      {"wait", ". o . . . ."
               ". . . . . ."
               ". . . @ . ."
               ". . . . . ."
               ". . . . . ."
               ". . . . . .", 4, Resultado::PASO,
               ". o . . . ."
               ". . . . . ."
               ". . . @ . ."
               ". . . . . ."
               ". . . . . ."
               ". . . . . ."},
      {"restart is not the board's", ". o . . . ."
                                     ". . . . . ."
                                     ". . . @ . ."
                                     ". . . . . ."
                                     ". . . . . ."
                                     ". . . . . .", 5, Resultado::IMPOSIBLE,
                                     ". o . . . ."
                                     ". . . . . ."
                                     ". . . @ . ."
                                     ". . . . . ."
                                     ". . . . . ."
                                     ". . . . . ."},
      {"a byte that is no move", ". o . . . ."
                                 ". . . . . ."
                                 ". . . @ . ."
                                 ". . . . . ."
                                 ". . . . . ."
                                 ". . . . . .", 6, Resultado::IMPOSIBLE,
                                 ". o . . . ."
                                 ". . . . . ."
                                 ". . . @ . ."
                                 ". . . . . ."
                                 ". . . . . ."
                                 ". . . . . ."},
  };
  for (const auto& c : casos) {
    Piso p = piso(c.antes);
    EXPECT_EQ(p.aplicar_jugador(c.jugada), c.resultado) << c.nombre;
    // The whole board is compared, enemy order included, so a refused move must leave no trace.
    // This works because the enemies keep the same reading order before and after in these
    // drawings.
    EXPECT_EQ(p, piso(c.despues)) << c.nombre;
  }
  Piso p = piso(casos[0].antes);
  EXPECT_EQ(p.aplicar_jugador(std::uint8_t{255}), Resultado::IMPOSIBLE);
}

// An enemy closes the gap in rows first, and turns to the columns when the rows agree or the
// vertical step is blocked. With the player at (3, 2), an enemy at (0, 0) goes to (0, 1), and one
// at (5, 4) under a block goes sideways to (4, 4). The player's cell is closed to it, so from (4,
// 2) it stays put.
TEST(MoverEnemigos, StepsTowardsThePlayer) {
  const struct {
    std::string_view nombre;
    std::string_view antes;
    std::string_view despues;
  } casos[] = {
      {"vertical before horizontal", "o . . . . ."
                                     ". . . . . ."
                                     ". . . @ . ."
                                     ". . . . . ."
                                     ". . . . . ."
                                     ". . . . . .",
                                     ". . . . . ."
                                     "o . . . . ."
                                     ". . . @ . ."
                                     ". . . . . ."
                                     ". . . . . ."
                                     ". . . . . ."},
      {"horizontal when the rows agree", ". . . . . ."
                                         ". . . . . ."
                                         ". . . @ . o"
                                         ". . . . . ."
                                         ". . . . . ."
                                         ". . . . . .",
                                         ". . . . . ."
                                         ". . . . . ."
                                         ". . . @ o ."
                                         ". . . . . ."
                                         ". . . . . ."
                                         ". . . . . ."},
      {"next to the player stays", ". . . . . ."
                                   ". . . . . ."
                                   ". . . @ o ."
                                   ". . . . . ."
                                   ". . . . . ."
                                   ". . . . . .",
                                   ". . . . . ."
                                   ". . . . . ."
                                   ". . . @ o ."
                                   ". . . . . ."
                                   ". . . . . ."
                                   ". . . . . ."},
      {"diagonal neighbour never steps onto the player", ". . . . . ."
                                                         ". . . . o ."
                                                         ". . . @ . ."
                                                         ". . . . . ."
                                                         ". . . . . ."
                                                         ". . . . . .",
                                                         ". . . . . ."
                                                         ". . . . . ."
                                                         ". . . @ o ."
                                                         ". . . . . ."
                                                         ". . . . . ."
                                                         ". . . . . ."},
      {"blocked vertically, goes horizontally", ". . . . . ."
                                                ". . . . . ."
                                                ". . . @ . ."
                                                ". . . . . #"
                                                ". . . . . o"
                                                ". . . . . .",
                                                ". . . . . ."
                                                ". . . . . ."
                                                ". . . @ . ."
                                                ". . . . . #"
                                                ". . . . o ."
                                                ". . . . . ."},
      {"the second finds the cell taken", ". . . . . ."
                                          ". . . . . ."
                                          ". . @ . . ."
                                          ". . . . o ."
                                          ". . . o . ."
                                          ". . . . . .",
                                          ". . . . . ."
                                          ". . . . . ."
                                          ". . @ . o ."
                                          ". . . o . ."
                                          ". . . . . ."
                                          ". . . . . ."},
      {"a later enemy takes a cell vacated earlier", ". . . . . ."
                                                     ". . . . . ."
                                                     "@ . . . . ."
                                                     ". . . o . ."
                                                     ". . . o . ."
                                                     ". . . . . .",
                                                     ". . . . . ."
                                                     ". . . . . ."
                                                     "@ . . o . ."
                                                     ". . . o . ."
                                                     ". . . . . ."
                                                     ". . . . . ."},
      {"frozen enemies never move", ". . . . . ."
                                    ". . . . . ."
                                    ". . . @ . ."
                                    ". . . . . ."
                                    ". . . . . ."
                                    "# . . . . .",
                                    ". . . . . ."
                                    ". . . . . ."
                                    ". . . @ . ."
                                    ". . . . . ."
                                    ". . . . . ."
                                    "# . . . . ."},
  };
  for (const auto& c : casos) {
    Piso p = piso(c.antes);
    // Each enemy moves on the board as the ones before it left it. With enemies at (3, 3) and (3,
    // 4), the first goes up to (3, 2), and only then can the second take (3, 3).
    p.mover_enemigos();
    // Compare cells only: the drawing numbers enemies in reading order.
    EXPECT_EQ(p.celdas_congeladas(), piso(c.despues).celdas_congeladas()) << c.nombre;
    // ocupada counts enemies and leaves out the player. Together with the frozen cells above, this
    // tells moving and frozen enemies apart cell by cell, while the player's own place is not
    // compared.
    for (std::uint8_t y = 0; y < LADO; ++y) {
      for (std::uint8_t x = 0; x < LADO; ++x) {
        // The casts to int make a failure print numbers, since a std::uint8_t would be streamed as
        // a character.
        EXPECT_EQ(p.ocupada(x, y), piso(c.despues).ocupada(x, y)) << c.nombre << " at " << int(x) << "," << int(y);
      }
    }
  }
}

TEST(MoverEnemigos, EnemiesMoveInSequenceOrder) {
  // Both enemies want (3, 3); the one listed first takes it.
  Piso p = Piso::sembrado(3, 1, {{.pos = {4, 3}}, {.pos = {3, 4}}});
  Piso q = Piso::sembrado(3, 1, {{.pos = {3, 4}}, {.pos = {4, 3}}});
  p.mover_enemigos();
  q.mover_enemigos();
  // The player is at (3, 1), so both enemies go up a row: (4, 3) to (4, 2) and (3, 4) to (3, 3).
  // Each keeps its index in the list after moving.
  EXPECT_EQ(p.enemigos[0].pos, (Pos{4, 2}));
  EXPECT_EQ(p.enemigos[1].pos, (Pos{3, 3}));
  EXPECT_EQ(q.enemigos[0].pos, (Pos{3, 3}));
  EXPECT_EQ(q.enemigos[1].pos, (Pos{4, 2}));
}

TEST(Aplicar, EnemiesFollowAFreezeOrAPush) {
  Piso p = piso(
      ". . . . . ."
      ". . . . . ."
      "o @ . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . o .");
  // The enemy at (0, 2) has the edge behind it, so it freezes and the player stays at (1, 2). The
  // other enemy still takes its step, from (4, 5) to (4, 4): a freeze uses up a turn just as a
  // step does.
  EXPECT_EQ(p.aplicar(Jugada::Izquierda), Resultado::CONGELA);
  EXPECT_EQ(p.enemigos[0], (Enemigo{.pos = {0, 2}, .congelado = true}));
  EXPECT_EQ(p.enemigos[1].pos, (Pos{4, 4}));
  EXPECT_EQ(p.aplicar(Jugada::Arriba), Resultado::PASO);
  EXPECT_EQ(p.jugador, (Pos{1, 1}));
  EXPECT_EQ(p.enemigos[1].pos, (Pos{4, 3}));
  // Impossible: the enemies do not move.
  Piso q = piso(
      "@ . . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . o .");
  EXPECT_EQ(q.aplicar(Jugada::Arriba), Resultado::IMPOSIBLE);
  EXPECT_EQ(q.enemigos[0].pos, (Pos{4, 5}));
}

TEST(MovidasLegales, DirectionsThenWait) {
  const struct {
    std::string_view tablero;
    // Expected in the order of their byte values. The second board leaves only the wait: a block
    // to the right, two enemies in a row below, and edges on the other sides. On the third, down
    // is legal because the enemy at (5, 1) has the free cell (5, 2) behind it.
    std::vector<Jugada> legales;
  } casos[] = {
      {". . . . . ."
       ". . . . . ."
       ". . @ . . ."
       ". . . . . ."
       ". . . . . ."
       ". . . . . .", {Jugada::Arriba, Jugada::Abajo, Jugada::Izquierda, Jugada::Derecha, Jugada::Quieto}},
      {"@ # . . . ."
       "o . . . . ."
       "o . . . . ."
       ". . . . . ."
       ". . . . . ."
       ". . . . . .", {Jugada::Quieto}},
      {". . . . . @"
       ". . . . . o"
       ". . . . . ."
       ". . . . . ."
       ". . . . . ."
       ". . . . . .", {Jugada::Abajo, Jugada::Izquierda, Jugada::Quieto}},
  };
  for (const auto& c : casos) {
    const Piso p = piso(c.tablero);
    EXPECT_EQ(p.movidas_legales(), c.legales) << c.tablero;
    for (std::uint8_t j = 0; j <= 5; ++j) {
      // Restart, 5, counts as legal on each of these boards although movidas_legales leaves it out
      // and aplicar_jugador refuses it. A lower value is legal exactly when the list holds it
      // once.
      const bool esperada = j == 5 || std::count(c.legales.begin(), c.legales.end(), static_cast<Jugada>(j)) == 1;
      EXPECT_EQ(p.legal(static_cast<Jugada>(j)), esperada) << int(j);
    }
  }
}

TEST(Piso, Queries) {
  const Piso p = piso(
      "@ . . . . ."
      ". # . . . ."
      ". . o . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . .");
  EXPECT_TRUE(p.congelado_en(1, 1));
  EXPECT_FALSE(p.congelado_en(2, 2));
  EXPECT_TRUE(p.ocupada(1, 1));
  EXPECT_TRUE(p.ocupada(2, 2));
  EXPECT_FALSE(p.ocupada(0, 0));
  EXPECT_EQ(p.movil_en(1, 1), std::nullopt);
  // The index points into the whole enemy list, frozen ones included: the # at (1, 1) is 0, so
  // this enemy is 1.
  EXPECT_EQ(p.movil_en(2, 2), std::optional<std::size_t>{1});
  EXPECT_EQ(p.movil_en(200, 2), std::nullopt);
  Celdas congeladas{};
  // Cell 7 is (1, 1), from y * 6 + x.
  congeladas[7] = true;
  EXPECT_EQ(p.celdas_congeladas(), congeladas);
  EXPECT_FALSE(p.todos_congelados());
  // With no enemies there is none left to freeze, so the answer is true. Below, sembrado is seen
  // to leave the clues and the figure empty; a caller that needs them sets them afterwards.
  EXPECT_TRUE(Piso::sembrado(1, 1, {}).todos_congelados());
  EXPECT_EQ(Piso::sembrado(1, 1, {}).pistas, Pistas::vacias());
  EXPECT_EQ(Piso::sembrado(1, 1, {}).figura, Celdas{});
}

TEST(Piso, SolvedAndDead) {
  const std::string_view figura =
      "# # . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . .";
  const Piso ganado = piso(
      "# # . . . ."
      ". . . . . ."
      ". . @ . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . .", figura);
  // One enemy is frozen at (2, 0), outside the figure, and none that can still move is left to
  // fill (1, 0), so this floor cannot be won any more.
  const Piso perdido = piso(
      "# . # . . ."
      ". . . . . ."
      ". . @ . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . .", figura);
  // Both figure cells are occupied, but the enemy at (1, 0) is not frozen yet. Standing on the
  // figure is not enough to win, and nothing is lost either.
  const Piso en_juego = piso(
      "# o . . . ."
      ". . . . . ."
      ". . @ . . ."
      ". . . . . ."
      ". . . . . ."
      ". . . . . .", figura);
  EXPECT_TRUE(ganado.resuelto());
  EXPECT_FALSE(ganado.muerto());
  EXPECT_FALSE(perdido.resuelto());
  EXPECT_TRUE(perdido.muerto());
  EXPECT_FALSE(en_juego.resuelto());
  EXPECT_FALSE(en_juego.muerto());
}

TEST(Codificacion, BoardRecords) {
  // A position is x then y, one byte each; an enemy adds its frozen flag as 0 or 1; a move is its
  // enum value. No length or tag goes in front.
  EXPECT_EQ(format::encode(Pos{3, 5}).value(), (format::Bytes{3, 5}));
  EXPECT_EQ(format::encode(Enemigo{.pos = {1, 2}, .congelado = true}).value(), (format::Bytes{1, 2, 1}));
  EXPECT_EQ(format::encode(Jugada::Reiniciar).value(), (format::Bytes{5}));

  Piso p = Piso::sembrado(2, 3, {{.pos = {0, 0}, .congelado = false}, {.pos = {5, 5}, .congelado = true}});
  p.figura[0] = true;
  p.figura[1] = true;
  // sembrado left the clues empty, so they are taken from the figure here. Cells 0 and 1 lie side
  // by side in the top row, which gives one run of 2 in row 0 and a run of 1 in each of columns 0
  // and 1.
  p.pistas = Pistas::de_figura(p.figura);
  // The player at (2, 3), the number of enemies, then three bytes for each enemy. The clues follow
  // as two lists of 6 lines, rows first, where each line is its number of runs and then the runs:
  // 1, 2 is a single run of 2, and 0 is an empty line.
  format::Bytes esperado{2, 3, 2, 0, 0, 0, 5, 5, 1};
  // Rows: [2] then five empty; columns: [1], [1], four empty.
  esperado.insert(esperado.end(), {6, 1, 2, 0, 0, 0, 0, 0, 6, 1, 1, 1, 1, 0, 0, 0, 0});
  // The figure carries its own count, 36, and then one byte per cell: two ones and 34 zeros.
  esperado.push_back(36);
  esperado.insert(esperado.end(), {1, 1});
  esperado.insert(esperado.end(), 34, 0);
  const auto bytes = format::encode(p).value();
  EXPECT_EQ(bytes, esperado);
  EXPECT_EQ(format::decode<Piso>(bytes).value(), p);
}

TEST(Codificacion, DecodingRefusesBrokenBoards) {
  const Piso p = Piso::sembrado(2, 3, {{.pos = {0, 0}}});
  // With one enemy the bytes begin 2, 3, 1, 0, 0, 0: player x and y, the count, then the enemy's
  // x, y and flag at positions 3, 4 and 5. The cases below overwrite bytes by these positions, so
  // they depend on this layout.
  const format::Bytes bien = format::encode(p).value();
  // The untouched bytes have to decode first, or the refusals below would prove nothing.
  ASSERT_TRUE(format::decode<Piso>(bien).has_value());
  const struct {
    std::string_view nombre;
    std::size_t indice;
    std::uint8_t byte;
  } casos[] = {
      {"player off the board", 0, 6},
      {"enemy off the board", 4, 9},
      {"enemy on the player", 3, 2},
      {"bad frozen flag", 5, 2},
  };
  for (const auto& c : casos) {
    format::Bytes malo = bien;
    malo[c.indice] = c.byte;
    // Putting the enemy on the player at (2, 3) takes both coordinates; with x alone changed it
    // would stand on (2, 0), a free cell.
    if (c.indice == 3) malo[4] = 3;
    EXPECT_FALSE(format::decode<Piso>(malo).has_value()) << c.nombre;
  }
  format::Bytes corto = bien;
  corto.pop_back();
  EXPECT_FALSE(format::decode<Piso>(corto).has_value());
  format::Bytes figura_corta = bien;
  // Dropping the 36 flags leaves their count as the last byte; it becomes 35 and 35 flags follow.
  // The bytes are then complete in themselves, so the refusal rests on the figure needing 36 cells
  // and not on data running out.
  figura_corta.resize(figura_corta.size() - 36);
  figura_corta.back() = 35;  // the count
  figura_corta.insert(figura_corta.end(), 35, 0);
  EXPECT_FALSE(format::decode<Piso>(figura_corta).has_value());
}

TEST(Jugadas, Bytes) {
  for (std::uint8_t b = 0; b <= 5; ++b) EXPECT_EQ(jugada_de(b), std::optional<Jugada>{static_cast<Jugada>(b)});
  EXPECT_EQ(jugada_de(6), std::nullopt);
  EXPECT_EQ(jugada_de(255), std::nullopt);
  EXPECT_EQ(direccion_de(Jugada::Quieto), std::nullopt);
  EXPECT_EQ(direccion_de(Jugada::Izquierda), std::optional<Direccion>{Direccion::Izquierda});
  // Coordinates are unsigned bytes, so a step left from 0 wraps to 255. paso does not stop at the
  // edge; its result has to go through en_tablero before it is used as a cell.
  EXPECT_EQ(paso({0, 0}, Direccion::Izquierda), (Pos{255, 0}));
  EXPECT_FALSE(paso({0, 0}, Direccion::Arriba).en_tablero());
}

}  // namespace
}  // namespace brimtal_vozudaz_core
