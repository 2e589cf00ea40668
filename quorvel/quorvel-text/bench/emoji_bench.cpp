/*
 * Times the search for emoji ranges on a plain ASCII label and on a text that mixes accents, an
 * emoji and a variation selector.
 */
#include <benchmark/benchmark.h>

#include "quorvel_text/emoji.hpp"

namespace {

void BM_RangosEmojiAscii(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quorvel_text::rangos_emoji("Settings and options"));
}

void BM_RangosEmojiMixed(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(quorvel_text::rangos_emoji("Ajustes \U0001F600 y m\u00e1s \u2764\uFE0F"));
}

}  // namespace

BENCHMARK(BM_RangosEmojiAscii);
BENCHMARK(BM_RangosEmojiMixed);
