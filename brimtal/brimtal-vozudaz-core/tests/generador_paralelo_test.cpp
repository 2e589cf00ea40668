// The parallel generator against the serial one: the same `Generado` (floor, walk, every
// counter, step) for seeds at every level, whatever the thread count and window size. Tiny
// windows make chains meet across many windows, run out of windows and leave the calling thread
// to play on alone; one thread plays everything on the calling thread.
#include "brimtal_vozudaz_core/generador.hpp"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>
#include <vector>

namespace brimtal_vozudaz_core::generador {
namespace {

constexpr Reparto REPARTOS[] = {
    {},                             // the game's
    {.hilos = 1},                   // the calling thread alone
    {.hilos = 2},                   // one helper
    {.hilos = 0, .ventana = 40},    // windows of about one attempt
    {.hilos = 0, .ventana = 900},   // shorter than two chains take to meet
    {.hilos = 3, .ventana = 5000},
};

void comparar(std::uint64_t semilla, std::uint32_t largo, const Nivel& nivel, std::string_view que) {
  const auto serie = generar_piso(semilla, largo, nivel);
  for (std::size_t i = 0; i < std::size(REPARTOS); ++i) {
    const auto paralelo = generar_piso_en_paralelo(semilla, largo, nivel, REPARTOS[i]);
    ASSERT_EQ(paralelo.has_value(), serie.has_value()) << que << " seed " << semilla << " split " << i;
    if (serie) {
      EXPECT_EQ(paralelo->intentos, serie->intentos) << que << " seed " << semilla << " split " << i;
      EXPECT_EQ(*paralelo, *serie) << que << " seed " << semilla << " split " << i;
    } else {
      EXPECT_EQ(paralelo.error(), serie.error()) << que << " seed " << semilla << " split " << i;
    }
  }
}

TEST(GenerarPisoEnParalelo, EqualsSerialOnEveryLevel) {
  for (std::uint32_t n = 0; n < 60; ++n) {
    const std::uint32_t nivel = n % 5;
    comparar(semilla_de_piso(0xC0FFEE, n), LARGO_CAMINATA, nivel_de(nivel), nivel_de(nivel).nombre);
  }
}

// Floors found only at the level's second step (past 12,000 attempts), and a level whose own
// steps never pass, found at the last resort past 24,000.
TEST(GenerarPisoEnParalelo, EqualsSerialOnLaterSteps) {
  comparar(0x0123456789ABCDEFULL, LARGO_CAMINATA, nivel_de(3), "second step");
  comparar(semilla_de_piso(0xB71A7A1ULL, 0), LARGO_CAMINATA, nivel_de(0), "second step");
  Nivel imposible = NIVELES[2];
  imposible.escalones[0].movidas_min = LARGO_CAMINATA + 1;
  imposible.escalones[1].movidas_min = LARGO_CAMINATA + 1;
  for (std::uint64_t semilla : {1ULL, 0xFEEDULL}) comparar(semilla, LARGO_CAMINATA, imposible, "last resort");
}

TEST(GenerarPisoEnParalelo, EqualsSerialForOtherWalkLengths) {
  for (std::uint32_t largo : {0U, 5U, 40U, 200U}) {
    comparar(semilla_de_piso(0xABCD, largo), largo, nivel_de(1), "length");
  }
}

// The game's split takes a helper only for an idle core, none when the count is unknown; a
// split that names its threads gets them whatever the load.
TEST(GenerarPisoEnParalelo, HelpersOnlyForIdleCores) {
  struct Caso {
    Reparto reparto;
    std::optional<std::uint32_t> libres;
    std::uint32_t ayudantes;
  };
  const Caso casos[] = {
      {{}, 0, 0},  {{}, std::nullopt, 0}, {{}, 3, 3},           {{}, 20, 7},
      {{.hilos = 1}, 7, 0}, {{.hilos = 3}, 0, 2}, {{.hilos = 3}, std::nullopt, 2}, {{.hilos = 30}, 0, 7},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(ayudantes_de(c.reparto, c.libres, 7), c.ayudantes)
        << "threads " << c.reparto.hilos << " idle " << (c.libres ? std::to_string(*c.libres) : "unknown");
  }
}

// Callers at once share the helpers; each gets its own floor.
TEST(GenerarPisoEnParalelo, ConcurrentCallersEachGetTheirFloor) {
  std::vector<std::future<bool>> llamadas;
  for (std::uint32_t n = 0; n < 6; ++n) {
    llamadas.push_back(std::async(std::launch::async, [n] {
      const std::uint64_t semilla = semilla_de_piso(0x70DA, n);
      return generar_piso_en_paralelo(semilla, LARGO_CAMINATA, nivel_de(n % 5)) ==
             generar_piso(semilla, LARGO_CAMINATA, nivel_de(n % 5));
    }));
  }
  for (std::uint32_t n = 0; n < llamadas.size(); ++n) EXPECT_TRUE(llamadas[n].get()) << "floor " << n;
}

}  // namespace
}  // namespace brimtal_vozudaz_core::generador
