/*
 * Checks a small game of swaps over the numbers 1 to 32: a seed fixes the starting order, moves
 * exchange two positions, and the game ends once the numbers are sorted. The fingerprint exposes
 * the counters, the end flag and the order as bytes.
 */
#include "brimtal_vozudaz_core/prueba.hpp"

#include "brimtal_vozudaz_core/splitmix.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace brimtal_vozudaz_core::prueba {
namespace {

TEST(MotorContador, CreationAndFingerprint) {
  const MotorContador m = MotorContador::nuevo(99);
  std::array<std::uint8_t, 32> esperada{};
  std::iota(esperada.begin(), esperada.end(), std::uint8_t{1});
  SplitMix64 rng(99);
  rng.barajar(std::span<std::uint8_t>(esperada));
  // Shuffling 32 values takes 31 draws, and each draw advances the state by GAMMA, wrapping modulo
  // 2^64.
  EXPECT_EQ(rng.estado, 99 + 31 * GAMMA);
  EXPECT_EQ(m.permutacion, esperada);
  EXPECT_EQ(m.aplicadas, 0U);
  EXPECT_EQ(m.colocados, 0U);
  EXPECT_FALSE(m.terminada);

  const auto h = m.huella();
  ASSERT_EQ(h.size(), 49U);
  EXPECT_TRUE(std::all_of(h.begin(), h.begin() + 17, [](std::uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(esperada.begin(), esperada.end(), h.begin() + 17));
}

TEST(MotorContador, Moves) {
  MotorContador m = MotorContador::nuevo(1);
  // A refused move answers "nothing changed", and nothing has: not even the fingerprint.
  const auto fresh = m.huella();
  for (MotorContador::Jugada refused : {MotorContador::Jugada{32, 0}, {0, 32}, {3, 3}, {255, 255}}) {
    EXPECT_EQ(m.aplicar(refused), Desenlace::RECHAZADA);
    EXPECT_EQ(m.huella(), fresh);
  }
  // Both are read before the swap. Value v belongs at index v - 1, so afterwards second is in
  // place if it is 1, and first if it is 2.
  const std::uint8_t first = m.permutacion[0], second = m.permutacion[1];
  EXPECT_EQ(m.aplicar({0, 1}), Desenlace::APLICADA);
  const auto h = m.huella();
  EXPECT_EQ(h[0], 1);  // applied, little-endian
  EXPECT_EQ(h[8], (second == 1) + (first == 2));  // values put in place
  // Sorting the permutation by swaps ends the game.
  for (std::uint8_t i = 0; i < 32; ++i) {
    const auto j = static_cast<std::uint8_t>(std::find(m.permutacion.begin(), m.permutacion.end(), i + 1) - m.permutacion.begin());
    // A value already in place is skipped, because a swap of equal indices is refused.
    if (i != j) {
      ASSERT_EQ(m.aplicar({i, j}), Desenlace::APLICADA);
    }
  }
  EXPECT_TRUE(m.terminada);
  EXPECT_EQ(m.huella()[16], 1);
  EXPECT_EQ(m.aplicar({0, 1}), Desenlace::TERMINADA);
}

}  // namespace
}  // namespace brimtal_vozudaz_core::prueba
