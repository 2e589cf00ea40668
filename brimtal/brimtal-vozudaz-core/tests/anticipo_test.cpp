#include "brimtal_vozudaz_core/anticipo.hpp"

#include "brimtal_vozudaz_core/splitmix.hpp"
#include "brimtal_vozudaz_core/vozudaz.hpp"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace brimtal_vozudaz_core {
namespace {

// Random mixes of requests and takes, more floors asked for than are kept: whatever the worker
// did or dropped, each floor taken is the floor generated directly.
TEST(Anticipo, TakenFloorsEqualDirectGeneration) {
  for (std::uint64_t semilla = 1; semilla <= 3; ++semilla) {
    SplitMix64 rng(semilla);
    for (int paso = 0; paso < 16; ++paso) {
      const std::uint64_t vozudaz = rng.indice(4);
      const auto n = static_cast<std::uint32_t>(rng.indice(6));
      if (rng.indice(2) == 0) {
        anticipo::pedir(vozudaz, n);
        continue;
      }
      EXPECT_EQ(anticipo::piso(vozudaz, n), piso_de_juego(vozudaz, n))
          << "seed " << semilla << " step " << paso << " floor " << vozudaz << "/" << n;
    }
  }
}

// Several threads take the floor the worker is generating: each waits and gets the same one.
TEST(Anticipo, ConcurrentTakesOfOneFloorAgree) {
  const Piso esperado = piso_de_juego(77, 3);
  anticipo::pedir(77, 3);
  std::vector<std::future<Piso>> tomas;
  for (int i = 0; i < 4; ++i) tomas.push_back(std::async(std::launch::async, [] { return anticipo::piso(77, 3); }));
  for (auto& t : tomas) EXPECT_EQ(t.get(), esperado);
}

// A game played across won floors sees the floors of direct generation, prefetched or not.
TEST(Anticipo, WonFloorsFollowTheSeed) {
  Vozudaz v = Vozudaz::nuevo(0x5EED);
  for (std::uint32_t n = 1; n <= 3; ++n) {
    // Win at once by replaying the generator's own solution of the floor.
    const auto g = generador::generar_piso(generador::semilla_de_piso(v.vozudaz, v.piso_n), generador::LARGO_CAMINATA,
                                           v.nivel());
    ASSERT_TRUE(g.has_value());
    for (const Jugada j : g->jugadas) (void)v.aplicar(j);
    ASSERT_EQ(v.piso_n, n);
    EXPECT_EQ(v.piso, piso_de_juego(v.vozudaz, n)) << n;
  }
}

}  // namespace
}  // namespace brimtal_vozudaz_core
