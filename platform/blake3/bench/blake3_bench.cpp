/*
 * Measures one-shot hashing throughput over a constant-filled buffer, at 64 bytes (a single block)
 * and at 1 MiB.
 */
#include "blake3/blake3.hpp"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_Hash(benchmark::State& state) {
  std::vector<std::uint8_t> data(std::size_t(state.range(0)), 0xA5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(blake3::hash(data));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Hash)->Arg(64)->Arg(1 << 20);
