// What a save costs the move's frame against what it costs until the file is on disk, for a
// match of a thousand and more signed moves: the frame builds and encodes the record and hands
// it to the writer thread; the writer replaces the file (two syncs).
#include "brimtal_vozudaz_quorvel/modelo.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace brimtal_vozudaz_quorvel;

// A match whose log holds `entradas` signed waits, in its own fresh folder.
Modelo partida_larga(std::int64_t entradas) {
  const auto carpeta = std::filesystem::temp_directory_path() / "brimtal-bench-guardado";
  std::filesystem::remove_all(carpeta);
  std::filesystem::create_directories(carpeta);
  // Keep the history out of the user's data folder.
  ::setenv("XDG_DATA_HOME", (carpeta / "datos").c_str(), 1);
  std::array<std::uint8_t, 32> b{};
  b[0] = 7;
  Modelo m = Modelo::nuevo(20250101, Seed(b), carpeta / "s.obj");
  for (std::int64_t i = 0; i < entradas; ++i) m.sesion.escritor.anexar({4});
  return m;
}

void BM_GuardarEnElCuadro(benchmark::State& state) {
  Modelo m = partida_larga(state.range(0));
  for (auto _ : state) {
    m.guardar();
    state.PauseTiming();
    m.esperar_guardado();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GuardarEnElCuadro)->Arg(100)->Arg(1200)->Unit(benchmark::kMicrosecond);

void BM_GuardarHastaElDisco(benchmark::State& state) {
  Modelo m = partida_larga(state.range(0));
  for (auto _ : state) {
    m.guardar();
    m.esperar_guardado();
  }
}
BENCHMARK(BM_GuardarHastaElDisco)->Arg(100)->Arg(1200)->Unit(benchmark::kMicrosecond);

}  // namespace
