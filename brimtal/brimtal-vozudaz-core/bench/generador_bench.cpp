// Floor generation over many seeds at every level. Besides the mean per floor, each run
// reports the median and the 99th percentile of single floors (milliseconds), since a floor is
// generated between two frames, and the time of one attempt.
#include "brimtal_vozudaz_core/generador.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace brimtal_vozudaz_core;

constexpr std::uint64_t SEMILLAS = 1000;

void BM_GenerarPiso(benchmark::State& state) {
  const auto& nivel = generador::nivel_de(static_cast<std::uint32_t>(state.range(0)));
  std::vector<double> ms;
  ms.reserve(SEMILLAS);
  std::uint64_t s = 0;
  std::uint64_t intentos = 0;
  double total_ms = 0;
  for (auto _ : state) {
    const std::uint64_t semilla = generador::semilla_de_piso(0x5EED, static_cast<std::uint32_t>(s++ % SEMILLAS));
    const auto t0 = std::chrono::steady_clock::now();
    auto g = generador::generar_piso(semilla, generador::LARGO_CAMINATA, nivel);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(g);
    if (g) intentos += g->intentos;
    total_ms += std::chrono::duration<double, std::milli>(t1 - t0).count();
    if (ms.size() < SEMILLAS) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
    state.counters["floors"] = static_cast<double>(ms.size());
    // What one attempt costs, the figure the generator's own work decides.
    if (intentos > 0) state.counters["us_per_attempt"] = total_ms * 1e3 / static_cast<double>(intentos);
  }
}
BENCHMARK(BM_GenerarPiso)->DenseRange(0, 4)->Iterations(SEMILLAS)->Unit(benchmark::kMillisecond);

}  // namespace
