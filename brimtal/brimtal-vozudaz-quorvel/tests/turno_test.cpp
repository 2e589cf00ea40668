/*
 * Checks the positions and poses that Turno and Paseo derive from their clock t. A Turno holds the
 * boards before, between and after a move: the player steps and blocks freeze from the first to
 * the second, then enemies step from the second to the third. The tests set t by hand and read the
 * result, so no earlier call matters.
 */
#include "brimtal_vozudaz_quorvel/turno.hpp"

#include <gtest/gtest.h>

namespace {

using namespace brimtal_vozudaz_quorvel::turno;
using brimtal_vozudaz_core::Enemigo;
using brimtal_vozudaz_core::Piso;

constexpr float PASO = 0.033333335f;

// The player at (2, 2) pushes the enemy at (3, 2) against a frozen block at (4, 2), so it
// freezes; the other enemy steps from (0, 0) to (1, 0).
Turno empuje() {
  // Enemies are matched by index across the three boards, so their order must stay the same: 0 is
  // pushed, 1 is already frozen, 2 walks.
  const Piso antes = Piso::sembrado(2, 2, {{{3, 2}, false}, {{4, 2}, true}, {{0, 0}, false}});
  Piso medio = Piso::sembrado(2, 2, {{{3, 2}, true}, {{4, 2}, true}, {{0, 0}, false}});
  Piso despues = Piso::sembrado(2, 2, {{{3, 2}, true}, {{4, 2}, true}, {{1, 0}, false}});
  return Turno{antes, medio, despues, 0};
}

TEST(Turno, AtZeroShowsTheBoardBefore) {
  const Turno t = empuje();
  EXPECT_EQ(t.jugador(), (Punto{2, 2}));
  const auto e = t.enemigo(2);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->x, 0);
  EXPECT_EQ(e->y, 0);
  EXPECT_EQ(t.enemigo(0)->congelado, 0);
  EXPECT_EQ(t.enemigo(1)->congelado, 1);
}

// Phase one lasts until 0.15, so 0.075 is its middle and the player stands at 1 + suave(0.5).
TEST(Turno, PlayerStepsInThePhaseOneAndEnemiesInPhaseTwo) {
  Turno t{Piso::sembrado(1, 1, {{{5, 5}, false}}), Piso::sembrado(2, 1, {{{5, 5}, false}}),
          Piso::sembrado(2, 1, {{{4, 5}, false}}), 0.075f};
  EXPECT_NEAR(t.jugador().x, 1 + suave(0.5), 1e-6);
  EXPECT_EQ(t.enemigo(0)->x, 5);
  t.t = 0.15f;
  EXPECT_EQ(t.jugador(), (Punto{2, 1}));
  EXPECT_EQ(t.enemigo(0)->x, 5);  // phase 2 begins where medio has it
  t.t = 0.28f;
  EXPECT_NEAR(t.enemigo(0)->x, 4, 1e-9);
}

// The level rises above 1 before settling, so whatever draws it can't assume a range of 0 to 1.
// The fine sampling step is what lets the peak be found within 2e-4.
TEST(Turno, FreezingOvershootsAndSettles) {
  Turno t = empuje();
  float pico = 0;
  for (float u = 0; u < 0.15f; u += 0.0005f) {
    t.t = u;
    pico = std::max(pico, t.enemigo(0)->congelado);
  }
  EXPECT_NEAR(pico, 1.1208, 2e-4);
  t.t = 0.1499f;
  EXPECT_GT(t.enemigo(0)->congelado, 0.99f);
  t.t = 0.2f;
  EXPECT_EQ(t.enemigo(0)->congelado, 1);
  EXPECT_EQ(t.enemigo(1)->congelado, 1);  // frozen before the move: full throughout
  EXPECT_EQ(t.enemigo(2)->congelado, 0);
}

// At 0 the second enemy is on both boards of phase one; at 0.2 phase two needs the last board,
// which holds only one.
TEST(Turno, EnemiesMissingFromABoardOfThePhaseGiveNothing) {
  Turno t{Piso::sembrado(0, 0, {{{5, 5}, false}, {{4, 4}, false}}), Piso::sembrado(0, 0, {{{5, 5}, false}, {{4, 4}, false}}),
          Piso::sembrado(0, 0, {{{5, 5}, false}}), 0};
  EXPECT_TRUE(t.enemigo(1));
  EXPECT_FALSE(t.enemigo(2));
  t.t = 0.2f;
  EXPECT_FALSE(t.enemigo(1));
}

TEST(Paseo, TimelineStandsStepsAndSits) {
  Paseo p{0, {2, 2}, {3, 2}};
  struct Caso {
    float t;
    double x;
    float sentado;
  };
  // Standing up takes until 0.2, the step until 0.46 and sitting down until 0.76. Standing isn't
  // linear: halfway, 0.125 of the seat is left.
  const Caso casos[] = {{0, 2, 1}, {0.1f, 2, 0.125f}, {0.2f, 2, 0}, {0.46f, 3, 0}, {0.76f, 3, 1}};
  for (const Caso& c : casos) {
    p.t = c.t;
    EXPECT_NEAR(p.donde().x, c.x, 1e-6) << c.t;
    EXPECT_NEAR(p.sentado(), c.sentado, 1e-6) << c.t;
  }
  p.t = 0.33f;
  EXPECT_NEAR(p.donde().x, 2 + suave((0.33f - 0.2) / 0.26), 1e-9);
}

TEST(Paseo, ATicksWalkReachesItsEndInTwentyThreeSteps) {
  Paseo p{0, {0, 0}, {0, 1}};
  int pasos = 0;
  // 22 steps reach about 0.733 and 23 about 0.767, so the clock runs past the end while the
  // position must stay exactly on the target.
  while (p.t < LARGO_PASEO) {
    p.t += PASO;
    ++pasos;
  }
  EXPECT_EQ(pasos, 23);
  EXPECT_EQ(p.donde(), (Punto{0, 1}));
}

}  // namespace
