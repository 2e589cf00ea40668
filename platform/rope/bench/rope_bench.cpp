// Building a rope from a whole text, as opening a file does, beside building the same text by
// appending it piece by piece.
#include "rope/rope.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <random>
#include <string>

namespace {

// Code-like text: ASCII lines of varied length with a few multi-byte characters and, now and
// then, a CR LF pair.
std::string sample_text(std::size_t bytes) {
  std::mt19937 rng(90);
  std::uniform_int_distribution<int> pick(0, 99);
  std::string out;
  out.reserve(bytes + 128);
  while (out.size() < bytes) {
    const int line = 10 + pick(rng) % 70;
    for (int i = 0; i < line; ++i) {
      const int p = pick(rng);
      out += p < 2 ? "\u00e9" : p < 3 ? "\u20ac" : p < 18 ? " " : std::string(1, static_cast<char>('a' + p % 26));
    }
    out += pick(rng) < 5 ? "\r\n" : "\n";
  }
  return out;
}

void BM_RopeFromText(benchmark::State& state) {
  const std::string text = sample_text(static_cast<std::size_t>(state.range(0)) << 20);
  for (auto _ : state) {
    auto r = rope::Rope::from_utf8(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RopeFromText)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The same text appended a chunk at a time through `insert`.
void BM_RopeByAppends(benchmark::State& state) {
  const std::string text = sample_text(static_cast<std::size_t>(state.range(0)) << 20);
  for (auto _ : state) {
    rope::Rope r;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = std::min(at + 256, text.size());
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
      if (!r.insert(r.len_chars(), std::string_view(text).substr(at, end - at))) state.SkipWithError("insert");
      at = end;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RopeByAppends)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
