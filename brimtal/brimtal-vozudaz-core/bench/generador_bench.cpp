// Floor generation over many seeds at every level, in parallel as the game waits for it and serially
// beside it, on the machine as it is and with every core busy, and the engine's winning move. Besides the mean per floor, each run
// reports the median and the 99th percentile of single floors (milliseconds), since a floor is
// generated between two frames, and the time of one attempt.
#include "brimtal_vozudaz_core/anticipo.hpp"
#include "brimtal_vozudaz_core/generador.hpp"
#include "brimtal_vozudaz_core/vozudaz.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace brimtal_vozudaz_core;

constexpr std::uint64_t SEMILLAS = 1000;

using Generador = tl::expected<generador::Generado, generador::ErrorGenerador> (*)(std::uint64_t, std::uint32_t,
                                                                                 const generador::Nivel&);

tl::expected<generador::Generado, generador::ErrorGenerador> en_paralelo(std::uint64_t semilla, std::uint32_t largo,
                                                                        const generador::Nivel& nivel) {
  return generador::generar_piso_en_paralelo(semilla, largo, nivel);
}

// One floor of `generar` on the run's i-th seed: the wall time in milliseconds, and the
// attempts it took (0 when it failed).
struct UnPiso {
  double ms{0};
  std::uint64_t intentos{0};
};
UnPiso un_piso(Generador generar, std::uint64_t i, const generador::Nivel& nivel) {
  const std::uint64_t semilla = generador::semilla_de_piso(0x5EED, static_cast<std::uint32_t>(i % SEMILLAS));
  const auto t0 = std::chrono::steady_clock::now();
  auto g = generar(semilla, generador::LARGO_CAMINATA, nivel);
  const auto t1 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(g);
  return UnPiso{.ms = std::chrono::duration<double, std::milli>(t1 - t0).count(), .intentos = g ? g->intentos : 0};
}

void medir(benchmark::State& state, Generador generar) {
  const auto& nivel = generador::nivel_de(static_cast<std::uint32_t>(state.range(0)));
  std::vector<double> ms;
  ms.reserve(SEMILLAS);
  std::uint64_t s = 0;
  std::uint64_t intentos = 0;
  double total_ms = 0;
  for (auto _ : state) {
    const UnPiso piso = un_piso(generar, s++, nivel);
    intentos += piso.intentos;
    total_ms += piso.ms;
    if (ms.size() < SEMILLAS) ms.push_back(piso.ms);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
    state.counters["floors"] = static_cast<double>(ms.size());
    // Wall time per attempt: for the serial form, the figure the generator's own work decides.
    if (intentos > 0) state.counters["us_per_attempt"] = total_ms * 1e3 / static_cast<double>(intentos);
  }
}

// The form the game waits on, and the serial reference beside it in the same run.
void BM_GenerarPiso(benchmark::State& state) { medir(state, en_paralelo); }
void BM_GenerarPisoEnSerie(benchmark::State& state) { medir(state, generador::generar_piso); }
BENCHMARK(BM_GenerarPiso)->DenseRange(0, 4)->Iterations(SEMILLAS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerarPisoEnSerie)->DenseRange(0, 4)->Iterations(SEMILLAS)->Unit(benchmark::kMillisecond);

// The two forms on the same seeds, one floor each in turn, so a load that comes and goes
// during the run weighs on both alike: the mean per floor of each and their ratio
// (parallel / serial; above 1, the parallel form is the slower).
void BM_ParaleloContraSerie(benchmark::State& state) {
  const auto& nivel = generador::nivel_de(static_cast<std::uint32_t>(state.range(0)));
  std::uint64_t s = 0;
  double paralelo_ms = 0;
  double serie_ms = 0;
  for (auto _ : state) {
    paralelo_ms += un_piso(en_paralelo, s, nivel).ms;
    serie_ms += un_piso(generador::generar_piso, s, nivel).ms;
    ++s;
  }
  if (s == 0 || serie_ms <= 0) return;
  state.counters["paralelo_ms"] = paralelo_ms / static_cast<double>(s);
  state.counters["serie_ms"] = serie_ms / static_cast<double>(s);
  state.counters["razon"] = paralelo_ms / serie_ms;
}
BENCHMARK(BM_ParaleloContraSerie)->DenseRange(0, 4)->Iterations(SEMILLAS / 2)->Unit(benchmark::kMillisecond);

// A spinning thread on every core for as long as it lives: a machine with no core to spare.
class NucleosOcupados {
 public:
  NucleosOcupados() {
    const unsigned n = std::max(1U, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < n; ++i) {
      hilos_.emplace_back([this] {
        while (!parar_.load(std::memory_order_relaxed)) {
        }
      });
    }
  }
  NucleosOcupados(const NucleosOcupados&) = delete;
  NucleosOcupados& operator=(const NucleosOcupados&) = delete;
  ~NucleosOcupados() {
    parar_ = true;
    for (auto& h : hilos_) h.join();
  }

 private:
  std::atomic<bool> parar_{false};
  std::vector<std::thread> hilos_;
};

// The same with every core busy: the parallel form must not be the slower.
void BM_ParaleloContraSerieOcupado(benchmark::State& state) {
  const NucleosOcupados ocupados;
  BM_ParaleloContraSerie(state);
}
BENCHMARK(BM_ParaleloContraSerieOcupado)->DenseRange(0, 4)->Iterations(SEMILLAS / 2)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Median and 99th percentile of samples in milliseconds, as counters.
void percentiles(benchmark::State& state, std::vector<double> ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

constexpr std::uint32_t PARTIDAS = 100;

// The engine's move that wins the first floor, the next floor having been generated ahead
// while the floor was played. Beside it, BM_SiguientePisoEnElActo generates that same next
// floor on the spot, which is what the winning move cost when it generated it.
void BM_MovidaGanadora(benchmark::State& state) {
  std::vector<double> ms;
  std::uint32_t s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::uint64_t semilla = (std::uint64_t{s++ % PARTIDAS} + 1) * GAMMA;
    Vozudaz v = Vozudaz::nuevo(semilla);
    const auto g = generador::generar_piso(generador::semilla_de_piso(semilla, 0), generador::LARGO_CAMINATA, v.nivel());
    if (!g || g->jugadas.empty()) return state.SkipWithError("no solution");
    for (std::size_t i = 0; i + 1 < g->jugadas.size(); ++i) (void)v.aplicar(g->jugadas[i]);
    // The player takes seconds over a floor; by the win the worker has long finished.
    (void)anticipo::piso(semilla, 1);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(v.aplicar(g->jugadas.back()));
    const auto t1 = std::chrono::steady_clock::now();
    if (v.piso_n != 1) return state.SkipWithError("the last move did not win");
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  percentiles(state, std::move(ms));
}
BENCHMARK(BM_MovidaGanadora)->Iterations(PARTIDAS)->Unit(benchmark::kMicrosecond);

void BM_SiguientePisoEnElActo(benchmark::State& state) {
  std::vector<double> ms;
  std::uint32_t s = 0;
  for (auto _ : state) {
    const std::uint64_t semilla = (std::uint64_t{s++ % PARTIDAS} + 1) * GAMMA;
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(piso_de_juego(semilla, 1));
    const auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  percentiles(state, std::move(ms));
}
BENCHMARK(BM_SiguientePisoEnElActo)->Iterations(PARTIDAS)->Unit(benchmark::kMillisecond);

}  // namespace
