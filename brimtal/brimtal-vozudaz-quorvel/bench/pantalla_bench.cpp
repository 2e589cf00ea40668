// The game's per-frame work without the GPU: building the screen's view, the board's scene
// (faces, sort, texts) and painting it into a vector scene, and the tick that changes
// nothing visible.
#include "brimtal_vozudaz_quorvel/modelo.hpp"
#include "brimtal_vozudaz_quorvel/pantalla.hpp"
#include "brimtal_vozudaz_quorvel/tablero.hpp"
#include "brimtal_vozudaz_quorvel/update.hpp"

#include <quorvel_text/typesetter.hpp>
#include <vector/scene.hpp>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace brimtal_vozudaz_quorvel;

Modelo modelo() {
  // Keep the history out of the user's data folder.
  ::setenv("XDG_DATA_HOME", (std::filesystem::temp_directory_path() / "brimtal-bench").c_str(), 1);
  std::array<std::uint8_t, 32> b{};
  b[0] = 7;
  return Modelo::nuevo(20250101, Seed(b), std::filesystem::temp_directory_path() / "brimtal-bench.obj");
}

void BM_VistaDeLaPantalla(benchmark::State& state) {
  const Modelo m = modelo();
  for (auto _ : state) benchmark::DoNotOptimize(view(m));
}
BENCHMARK(BM_VistaDeLaPantalla);

void BM_EscenaDelTablero(benchmark::State& state) {
  const Modelo m = modelo();
  const auto foto = iso::Instantanea::de(m);
  for (auto _ : state) benchmark::DoNotOptimize(iso::escena_del_tablero(foto, {0, 0, 650, 600}));
}
BENCHMARK(BM_EscenaDelTablero);

void BM_PintarElTablero(benchmark::State& state) {
  const Modelo m = modelo();
  const auto foto = iso::Instantanea::de(m);
  quorvel_text::Typesetter ts;
  vector::Scene scene;
  for (auto _ : state) {
    scene.reset();
    iso::pintar(scene, ts, iso::escena_del_tablero(foto, {0, 0, 650, 600}));
  }
}
BENCHMARK(BM_PintarElTablero);

void BM_TicYVista(benchmark::State& state) {
  Modelo m = modelo();
  bool salir = false;
  for (auto _ : state) {
    m = update(std::move(m), msg::Tic{}, salir);
    benchmark::DoNotOptimize(view(m));
  }
}
BENCHMARK(BM_TicYVista);

}  // namespace
