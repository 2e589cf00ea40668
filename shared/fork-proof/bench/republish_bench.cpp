// A client that publishes its whole log again: the witness compares it with the stored log
// instead of checking every signature again.
#include "fork_proof/cable/mirror.hpp"
#include "fork_proof/cable/servidor.hpp"
#include "fork_proof/escritor.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace fork_proof;

// `entries` entries of `size` bytes each.
LogFirmado big_log(std::size_t entries, std::size_t size) {
  Semilla seed{};
  seed.fill(7);
  Escritor w = Escritor::desde_vozudaz(seed);
  for (std::size_t i = 0; i < entries; ++i) w.anexar(std::vector<std::uint8_t>(size, static_cast<std::uint8_t>(i)));
  return w.log();
}

void BM_RepublishSameLog(benchmark::State& state) {
  const auto log = big_log(static_cast<std::size_t>(state.range(0)), 64);
  cable::Servidor server;
  const cable::Peticion request = cable::Peticion::publicar(log).value();
  static_cast<void>(server.atender(request));
  for (auto _ : state) benchmark::DoNotOptimize(server.atender(request));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::get<cable::peticion::Publicar>(request.cuerpo).log.size()));
}
BENCHMARK(BM_RepublishSameLog)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
