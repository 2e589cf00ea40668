/*
 * Pins the serial generator to exact results, from single random draws up to finished floors. The
 * first tests fix the sequence of SplitMix64 and how many draws indice, barajar and sembrar take,
 * since one draw more or less shifts whatever is drawn after it. The level table, its lookups and
 * the enemy range are then checked on their own. The golden tests run generar_piso whole and
 * compare counters, board and walk, so a change in draw order or in a rejection test shows up
 * there.
 */
#include "brimtal_vozudaz_core/generador.hpp"

#include "caminata.hpp"

#include <format/cable.hpp>
#include <format/codec.hpp>

#include <gtest/gtest.h>

#include <set>

namespace brimtal_vozudaz_core::generador {
namespace {

TEST(SplitMix64, PublishedSequence) {
  SplitMix64 rng(1234567);
  const std::uint64_t esperados[] = {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
                                     4593380528125082431ULL, 16408922859458223821ULL};
  // One generator gives all five values, so each check depends on the state left by the one
  // before. Seed 0 below still yields a non-zero draw because the state moves on before it is
  // mixed.
  for (std::uint64_t e : esperados) EXPECT_EQ(rng.siguiente(), e);
  EXPECT_EQ(SplitMix64(0).siguiente(), 0xE220A8397B1DCDAFULL);
}

// Skipping draws lands where drawing them would, the next draw included.
TEST(SplitMix64, SaltarEqualsDrawing) {
  for (std::uint64_t n : {0ULL, 1ULL, 35ULL, 1000ULL}) {
    SplitMix64 dibujado(0xABCDEF);
    for (std::uint64_t i = 0; i < n; ++i) (void)dibujado.siguiente();
    SplitMix64 saltado(0xABCDEF);
    saltado.saltar(n);
    EXPECT_EQ(saltado.siguiente(), dibujado.siguiente()) << n << " draws";
  }
}

TEST(SplitMix64, IndiceAndBarajar) {
  SplitMix64 rng(42);
  EXPECT_EQ(rng.indice(0), 0U);
  EXPECT_EQ(rng.estado, 42U);  // no draw
  std::array<int, 1> uno{7};
  rng.barajar(std::span<int>(uno));
  EXPECT_EQ(rng.estado, 42U);
  rng.barajar(std::span<int>());
  EXPECT_EQ(rng.estado, 42U);

  // The high half of draw * n.
  SplitMix64 copia(42);
  // copia starts at 42 like rng, which still stands there because indice(0) and the shuffles of
  // one and of no elements drew nothing. A stray draw above would break both comparisons below.
  const std::uint64_t d = copia.siguiente();
  EXPECT_EQ(rng.indice(10), static_cast<std::uint64_t>((static_cast<unsigned __int128>(d) * 10) >> 64));
  EXPECT_EQ(rng.estado, copia.estado);
  EXPECT_EQ(SplitMix64(1).indice(1), 0U);

  // A shuffle of n elements draws n - 1 times and permutes.
  SplitMix64 a(9);
  std::array<int, 36> v{};
  for (int i = 0; i < 36; ++i) v[i] = i;
  a.barajar(std::span<int>(v));
  EXPECT_EQ(a.estado, 9 + 35 * GAMMA);
  // Each value began equal to its index, so 36 distinct values mean none was lost or doubled, and
  // v[35] below reads as the index the first draw picked.
  EXPECT_EQ(std::set<int>(v.begin(), v.end()).size(), 36U);
  // From the back: the last slot takes the element at indice(36) of the first draw.
  EXPECT_EQ(static_cast<std::uint64_t>(v[35]), SplitMix64(9).indice(36));
}

TEST(Niveles, TableAndLookup) {
  const char* nombres[] = {"llano", "cuesta", "ladera", "filo", "hondo"};
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(nivel_de(i).nombre, nombres[i]);
  EXPECT_EQ(nivel_de(7).nombre, "hondo");
  EXPECT_EQ(nivel_de(4294967295U).nombre, "hondo");
  EXPECT_EQ(NIVELES[2].escalones[0].componentes_max, 2U);
  EXPECT_EQ(NIVELES[2].escalones[0].interior_max, SIN_LIMITE);
  EXPECT_EQ(NIVELES[4].enemigos_min, 8U);
  EXPECT_EQ(NIVELES[4].enemigos_max, 10U);
  EXPECT_FALSE(ESCALON_MINIMO.sin_degeneradas);
  EXPECT_EQ(ESCALON_MINIMO.movidas_min, 1U);

  // Floor levels of a game seed: the top three bits, 5 to 7 counting as 0 to 2.
  const std::uint64_t cuesta = std::uint64_t{6} << 61;
  // 6 counts as 1 and the floor number is added: floor 2 gives 1 + 2 = 3, floor 3 gives 4, and it
  // stays at 4 from there. The largest floor number tests the sum, since 1 + 4294967295 would wrap
  // to 0 in 32 bits.
  EXPECT_EQ(indice_de_nivel(cuesta, 0), 1U);
  EXPECT_EQ(indice_de_nivel(cuesta, 2), 3U);
  EXPECT_EQ(indice_de_nivel(cuesta, 3), 4U);
  EXPECT_EQ(indice_de_nivel(cuesta, 4294967295U), 4U);
  EXPECT_EQ(indice_de_nivel(std::uint64_t{4} << 61, 0), 4U);
  EXPECT_EQ(semilla_de_piso(77, 0), SplitMix64(77).siguiente());
  EXPECT_EQ(semilla_de_piso(77, 3), SplitMix64(77 ^ (3 * GAMMA)).siguiente());
}

TEST(GenerarPiso, EnemyRangeIsClamped) {
  const struct {
    std::uint32_t min, max, lo, hi;
  } casos[] = {{2, 20, 6, 10}, {12, 20, 12, 12}, {9, 7, 9, 9}, {6, 6, 6, 6}, {8, 10, 8, 10}};
  for (const auto& c : casos) {
    Nivel nivel = NIVELES[0];
    nivel.enemigos_min = c.min;
    nivel.enemigos_max = c.max;
    const Rango rango = rango_de_enemigos(nivel);
    // The low end is raised to at least 6; the high end is cut to 10, then lifted to the low end
    // if it falls below it. So {2, 20} gives 6 to 10, a span of 5, while {12, 20} and {9, 7} give
    // a span of 1.
    EXPECT_EQ(rango, (Rango{c.lo, c.hi - c.lo + 1})) << c.min << ".." << c.max;
    std::set<std::size_t> vistos;
    for (std::uint64_t s = 0; s < 200; ++s) {
      SplitMix64 rng(s);
      const Tablero t = sembrar(rng, rango.lo, rango.span);
      // The count costs its draw even when the span is 1, so the shuffle starts at the same point
      // of the sequence whatever the range.
      EXPECT_EQ(rng.estado, s + 36 * GAMMA);  // one draw for the count, 35 for the shuffle
      vistos.insert(t.n);
    }
    EXPECT_EQ(*vistos.begin(), c.lo) << c.min << ".." << c.max;
    EXPECT_EQ(*vistos.rbegin(), c.hi) << c.min << ".." << c.max;
  }
  for (const Nivel& nivel : NIVELES) {
    EXPECT_EQ(rango_de_enemigos(nivel), (Rango{nivel.enemigos_min, nivel.enemigos_max - nivel.enemigos_min + 1}));
  }
}

// A move freezes one enemy at most and the range starts at 6 or more, so a walk of 5 moves cannot
// freeze them all.
TEST(GenerarPiso, WalkTooShortToFreezeEveryEnemyFailsAtOnce) {
  for (std::uint32_t largo : {0U, 1U, 5U}) {
    const auto g = generar_piso(1, largo, NIVELES[0]);
    ASSERT_FALSE(g.has_value());
    EXPECT_EQ(texto(g.error()), "el escalon minimo no tiene techo");
  }
  // 36 enemies fill the 6 by 6 board and leave no cell for the player. The walk of 200 keeps its
  // length from being the cause.
  Nivel lleno = NIVELES[0];
  lleno.enemigos_min = 36;
  lleno.enemigos_max = 40;
  EXPECT_FALSE(generar_piso(1, 200, lleno).has_value());
}

// Pins the draw order: seed, walk, every rejection test and its counter.
TEST(GenerarPiso, GoldenFloor) {
  const auto g = generar_piso(0x0123456789ABCDEFULL, LARGO_CAMINATA, nivel_de(3));
  ASSERT_TRUE(g.has_value());
  // The attempts are the rejections below plus the one accepted: 13450 + 96 + 2 + 6 + 1 = 13555.
  EXPECT_EQ(g->intentos, 13555U);
  EXPECT_EQ(g->caminatas_fallidas, 13450U);
  EXPECT_EQ(g->caminatas_cortas, 0U);
  EXPECT_EQ(g->demasiadas_piezas, 96U);
  EXPECT_EQ(g->interior_fuera, 0U);
  EXPECT_EQ(g->pistas_degeneradas, 2U);
  EXPECT_EQ(g->pistas_ambiguas, 6U);
  EXPECT_EQ(g->escalon, 1U);
  EXPECT_EQ(g->piso.jugador, (Pos{5, 1}));
  const std::vector<Enemigo> enemigos{{{2, 0}, false}, {{3, 1}, false}, {{4, 0}, false}, {{2, 1}, false},
                                      {{4, 4}, false}, {{3, 3}, false}, {{2, 4}, false}, {{5, 5}, false}};
  EXPECT_EQ(g->piso.enemigos, enemigos);
  const std::vector<std::uint8_t> jugadas{2, 0, 1, 3, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 3, 0, 1, 1, 2, 2, 2, 2, 2};
  ASSERT_EQ(g->jugadas.size(), jugadas.size());
  for (std::size_t i = 0; i < jugadas.size(); ++i) EXPECT_EQ(static_cast<std::uint8_t>(g->jugadas[i]), jugadas[i]);
  Celdas figura{};
  // A cell number is y * 6 + x, so 16 is (4, 2). There are eight cells, one for each enemy.
  for (std::size_t c : {4, 10, 16, 17, 22, 24, 34, 35}) figura[c] = true;
  EXPECT_EQ(g->piso.figura, figura);
  EXPECT_EQ(g->piso.pistas, Pistas::de_figura(figura));
  EXPECT_EQ(generar_piso(0x0123456789ABCDEFULL, LARGO_CAMINATA, nivel_de(3)).value(), *g);
}

// Counters and a digest of floor and walk for seeds across the levels.
TEST(GenerarPiso, GoldenTable) {
  const struct {
    std::uint32_t n;
    std::uint32_t intentos;
    // In the order of the array built from g below. The two rows that end on step 1 are the ones
    // with more than 12,000 attempts.
    std::array<std::uint32_t, 6> rechazos;
    std::uint8_t escalon;
    std::string_view huella;
  } casos[] = {
      {0, 12960, {12353, 0, 491, 91, 0, 24}, 1, "1fe6bd37ccdd7ecd"},
      {1, 3014, {2933, 0, 71, 6, 0, 3}, 0, "26db77c928d9a32a"},
      {2, 1045, {1020, 0, 24, 0, 0, 0}, 0, "fa507fbcf5e5e140"},
      {3, 610, {606, 0, 3, 0, 0, 0}, 0, "fbb2f74f1adef8c3"},
      {4, 1648, {1645, 0, 2, 0, 0, 0}, 0, "503c37ed7ff2cda9"},
      {5, 9146, {8699, 0, 395, 50, 0, 1}, 0, "b746b330915f37c3"},
      {6, 6679, {6479, 0, 173, 20, 1, 5}, 0, "9b9bf0f05756db11"},
      {7, 601, {587, 0, 13, 0, 0, 0}, 0, "98881dde1b8c0a77"},
      {8, 13435, {13335, 0, 86, 3, 0, 10}, 1, "5cf0546b7ec27243"},
      {9, 3195, {3186, 0, 8, 0, 0, 0}, 0, "f7146640069ef4a9"},
      {10, 8366, {7950, 0, 360, 52, 2, 1}, 0, "fec415b69e1ff0fb"},
      {11, 3104, {3015, 0, 75, 6, 2, 5}, 0, "62399014d88fe600"},
      {12, 502, {490, 0, 11, 0, 0, 0}, 0, "ffcd9628235d2770"},
      {13, 1691, {1677, 0, 11, 0, 0, 2}, 0, "cea6f2323b270ffe"},
      {14, 6822, {6809, 0, 10, 1, 0, 1}, 0, "6d8ada182c095d57"},
      {15, 2093, {1982, 0, 99, 11, 0, 0}, 0, "e0b2cf3a3e11f0ec"},
      {16, 3702, {3595, 0, 95, 11, 0, 0}, 0, "a4abf6b21f36fab0"},
      {17, 6475, {6359, 0, 112, 1, 1, 1}, 0, "e4f7c460b0259e69"},
      {18, 1696, {1680, 0, 15, 0, 0, 0}, 0, "ea0f509d7c892284"},
      {19, 1086, {1083, 0, 2, 0, 0, 0}, 0, "3c9a4795cf04887b"},
  };
  for (const auto& c : casos) {
    const auto g = generar_piso(semilla_de_piso(0xB71A7A1ULL, c.n), LARGO_CAMINATA, nivel_de(c.n % 5));
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->intentos, c.intentos) << c.n;
    const std::array<std::uint32_t, 6> rechazos{g->caminatas_fallidas, g->caminatas_cortas, g->demasiadas_piezas,
                                                g->interior_fuera, g->pistas_degeneradas, g->pistas_ambiguas};
    EXPECT_EQ(rechazos, c.rechazos) << c.n;
    EXPECT_EQ(g->escalon, c.escalon) << c.n;
    auto bytes = format::encode(g->piso).value();
    const auto jugadas = format::encode(g->jugadas).value();
    // The digest covers the floor and then the walk, but not the counters or the step, so those
    // are compared on their own.
    bytes.insert(bytes.end(), jugadas.begin(), jugadas.end());
    const auto h = format::cable::hash(bytes);
    std::string hex;
    for (std::size_t i = 0; i < 8; ++i) {
      hex += "0123456789abcdef"[h[i] >> 4];
      hex += "0123456789abcdef"[h[i] & 15];
    }
    EXPECT_EQ(hex, c.huella) << c.n;
  }
}

}  // namespace
}  // namespace brimtal_vozudaz_core::generador
