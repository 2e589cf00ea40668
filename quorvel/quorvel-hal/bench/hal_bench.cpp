#include <benchmark/benchmark.h>

#include "quorvel_hal/hal.hpp"

namespace {

// The GPU context set-up on the path to the first frame: instance, adapter, device, handlers.
void BM_NewConDisplay(benchmark::State& state) {
  for (auto _ : state) {
    auto hal = quorvel_hal::Hal::new_con_display(nullptr, nullptr);
    if (!hal) {
      state.SkipWithError("no GPU adapter");
      break;
    }
    benchmark::DoNotOptimize(hal->device.id());
  }
}
BENCHMARK(BM_NewConDisplay)->Unit(benchmark::kMillisecond);

}  // namespace
