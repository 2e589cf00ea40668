// Building and copying views in their two extreme shapes, n nodes each: a chain of nested
// views and one view over n - 1 leaves. A chain built of braced lists (`children({ v })`) beside
// one built of moved lists, and a copy of a chain beside a copy of the wide view; each pair
// should cost alike, and ten times the nodes about ten times as much.
#include "quorvel_compositor/view.hpp"

#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

namespace {

namespace qc = quorvel_compositor;

struct Msg {
  int n { 0 };
};
using View = qc::View<Msg>;

View leaf(int i) { return View {}.radius(i % 4).on_click(Msg { i }); }

View chain_of_lists(int n) {
  View v = leaf(0);
  for (int i = 1; i < n; ++i) {
    std::vector<View> one;
    one.push_back(std::move(v));
    v = leaf(i).children(std::move(one));
  }
  return v;
}

View wide(int n) {
  std::vector<View> leaves;
  leaves.reserve(static_cast<std::size_t>(n - 1));
  for (int i = 1; i < n; ++i) leaves.push_back(leaf(i));
  return leaf(0).children(std::move(leaves));
}

// Each built view is dropped outside the timing.
template <class Build>
void build(benchmark::State& state, Build&& make) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    View v = make(n);
    benchmark::DoNotOptimize(v);
    state.PauseTiming();
    { View gone = std::move(v); }
    state.ResumeTiming();
  }
  state.counters["nodes"] = n;
}

void BM_BuildChainOfBracedLists(benchmark::State& state) {
  build(state, [](int n) {
    View v = leaf(0);
    for (int i = 1; i < n; ++i) v = leaf(i).children({ std::move(v) });
    return v;
  });
}
BENCHMARK(BM_BuildChainOfBracedLists)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_BuildChainOfLists(benchmark::State& state) { build(state, chain_of_lists); }
BENCHMARK(BM_BuildChainOfLists)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

template <class Make>
void copy(benchmark::State& state, Make&& make) {
  const int n = static_cast<int>(state.range(0));
  const View original = make(n);
  for (auto _ : state) {
    View v = original;
    benchmark::DoNotOptimize(v);
    state.PauseTiming();
    { View gone = std::move(v); }
    state.ResumeTiming();
  }
  state.counters["nodes"] = n;
}

void BM_CopyChain(benchmark::State& state) { copy(state, chain_of_lists); }
BENCHMARK(BM_CopyChain)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_CopyWide(benchmark::State& state) { copy(state, wide); }
BENCHMARK(BM_CopyWide)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Dropping, timed alone: the chain is dropped a level at a time as the wide view is.
template <class Make>
void drop(benchmark::State& state, Make&& make) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<View> v = make(n);
    state.ResumeTiming();
    v.reset();
  }
  state.counters["nodes"] = n;
}

void BM_DropChain(benchmark::State& state) { drop(state, chain_of_lists); }
BENCHMARK(BM_DropChain)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_DropWide(benchmark::State& state) { drop(state, wide); }
BENCHMARK(BM_DropWide)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
