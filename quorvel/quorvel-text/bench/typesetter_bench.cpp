/*
 * Times cached and uncached layouts of one short label, and the width lookup. The layout
 * benchmarks share one typesetter, while text_width uses its own thread-local one.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "quorvel_text/typesetter.hpp"

namespace {

quorvel_text::Typesetter& typesetter() {
  static quorvel_text::Typesetter ts;
  return ts;
}

constexpr std::string_view label = "Settings and options";

void BM_LayoutHit(benchmark::State& state) {
  // One layout before the timed loop fills the cache, so the loop with the same arguments measures
  // hits only.
  auto& ts = typesetter();
  (void)ts.layout(label, 14, 200.0f, 0, 1.2f, false, std::nullopt, 400, false, false, 0, 0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ts.layout(label, 14, 200.0f, 0, 1.2f, false, std::nullopt, 400, false, false, 0, 0));
  }
}

// Every iteration asks at a size one float step larger: a new key, so a miss.
void BM_LayoutMiss(benchmark::State& state) {
  auto& ts = typesetter();
  // Starts at the size the hit benchmark uses; the first step already leaves that key.
  float size = 14;
  for (auto _ : state) {
    size = std::nextafter(size, 100.0f);
    benchmark::DoNotOptimize(ts.layout(label, size, 200.0f, 0, 1.2f, false, std::nullopt, 400, false, false, 0, 0));
  }
}

void BM_TextWidthHit(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quorvel_text::text_width(label, 14));
}

}  // namespace

BENCHMARK(BM_LayoutHit);
BENCHMARK(BM_LayoutMiss);
BENCHMARK(BM_TextWidthHit);
