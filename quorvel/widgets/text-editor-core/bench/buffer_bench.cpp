/*
 * Times building, editing, copying and querying a Buffer of about 1 MiB. The source text is made
 * before each timed loop, and a running counter passed through spread gives scattered but
 * repeatable positions for the edits and lookups.
 */
#include "text_editor_core/buffer.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using quorvel_widget_text_editor_core::Buffer;

// About 1 MiB of lines of mixed ASCII and multi-byte text.
std::string mebibyte_text() {
  std::string line = "let caf\u00e9 = \"\u20ac\u00f1\u00e9\"; // comment text to fill a line\n";
  std::string text;
  while (text.size() < (1u << 20)) text += line;
  return text;
}

// A cheap spread of offsets over the text.
std::size_t spread(std::size_t i, std::size_t len) { return (i * 2654435761u) % (len + 1); }

// Opening a text: the buffer built from a whole string.
void BM_BufferFromText(benchmark::State& state) {
  const std::string text = mebibyte_text();
  for (auto _ : state) {
    Buffer b = Buffer::from_str(text);
    benchmark::DoNotOptimize(b.len_chars());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BufferFromText)->Unit(benchmark::kMillisecond);

void BM_BufferInsert(benchmark::State& state) {
  Buffer b = Buffer::from_str(mebibyte_text());
  std::size_t i = 0;
  for (auto _ : state) {
    // Offset len_chars() is included, so an insert may append; the text grows by one character per
    // iteration.
    b.insert(spread(i++, b.len_chars()), "x");
  }
  benchmark::DoNotOptimize(b.len_chars());
}
BENCHMARK(BM_BufferInsert);

void BM_BufferErase(benchmark::State& state) {
  const std::string text = mebibyte_text();
  Buffer b = Buffer::from_str(text);
  const std::size_t full = b.len_chars();
  std::size_t i = 0;
  for (auto _ : state) {
    // Subtracting one keeps the offset below the length, so one character always goes: with 10
    // left, it is 0 to 9.
    std::size_t at = spread(i++, b.len_chars() - 1);
    b.erase(at, at + 1);
    // Refilling below half keeps the text from running empty, where the length minus one would
    // wrap; the rebuild is not timed.
    if (b.len_chars() < full / 2) {
      state.PauseTiming();
      b = Buffer::from_str(text);
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(b.len_chars());
}
BENCHMARK(BM_BufferErase);

void BM_BufferCopy(benchmark::State& state) {
  Buffer b = Buffer::from_str(mebibyte_text());
  for (auto _ : state) {
    Buffer copy = b;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_BufferCopy);

void BM_BufferPosToOffset(benchmark::State& state) {
  Buffer b = Buffer::from_str(mebibyte_text());
  std::size_t i = 0;
  for (auto _ : state) {
    // The line may equal len_lines(), which is clamped to the last line.
    benchmark::DoNotOptimize(b.pos_to_offset(spread(i++, b.len_lines()), 20));
  }
}
BENCHMARK(BM_BufferPosToOffset);

}  // namespace
