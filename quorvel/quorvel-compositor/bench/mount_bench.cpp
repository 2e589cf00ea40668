// Mounting plus layout of a 1,000-node panel of labelled rows: a first mount into an empty
// tree, and the steady frame that mounts the same tree again (which should allocate nothing).
#include "quorvel_compositor/render/retenido.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include <benchmark/benchmark.h>

// The replaced global allocation functions below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<std::uint64_t> g_allocations { 0 };

}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace qc = quorvel_compositor;
namespace retenido = quorvel_compositor::render::retenido;

struct Msg {
  int row { 0 };
};
using View = qc::View<Msg>;

// A column of 333 rows, each a row node with a label and a value: 1 + 333 × 3 = 1,000 nodes.
// With `distinct` every text differs; otherwise they repeat every 50 rows, so the typesetter's
// layout cache holds them all and what is left is mounting and layout.
View panel(bool distinct = true) {
  std::vector<View> rows;
  rows.reserve(333);
  for (int i = 0; i < 333; ++i) {
    rows.push_back(View {}.row().gap(8).padding_xy(8, 2).on_click(Msg { i }).children({
      View {}.text("Label " + std::to_string(distinct ? i : i % 50), 13, { 0, 0, 0, 1 }).grow(1),
      View {}.text(std::to_string((distinct ? i : i % 50) * 7), 13, { 0, 0, 0, 1 }).width(qc::px(60)),
    }));
  }
  return View {}.column().width(qc::pct(100)).children(std::move(rows));
}

struct Window {
  qc::LayoutTree tree;
  std::optional<retenido::RetainedLayout> retained;
  std::optional<qc::Mounted<Msg>> mounted;
  std::optional<qc::ComputedLayout> layout;

  void frame(View v) {
    mount(std::move(v));
    lay_out();
  }
  void mount(View v) {
    auto r = retenido::mount_incremental_reciclando(tree, std::move(v), std::move(retained), std::move(mounted));
    retained = std::move(r.retained);
    mounted = std::move(r.mounted);
  }
  void lay_out() {
    auto l = qc::layout_mounted(tree, *mounted, qc::testing::shared_typesetter(), 800, 20000, std::move(layout));
    if (!l) std::abort();
    layout = std::move(*l);
  }
};

// Argument 1: every text distinct (shaped afresh each time); 0: texts served by the typesetter's cache.
void BM_FirstMount(benchmark::State& state) {
  (void)qc::testing::shared_typesetter();
  const bool distinct = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    Window w;
    View v = panel(distinct);
    state.ResumeTiming();
    w.frame(std::move(v));
    benchmark::DoNotOptimize(w.layout);
    state.PauseTiming();
    // The window is dropped outside the timing.
    { Window gone = std::move(w); }
    state.ResumeTiming();
  }
  state.counters["nodes"] = 1000;
}
BENCHMARK(BM_FirstMount)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A full mount into a window that has mounted before (its layout tree, node list and maps
// keep their storage): what a change of the tree's shape costs.
void BM_FullRemount(benchmark::State& state) {
  Window w;
  w.frame(panel(false));
  for (auto _ : state) {
    state.PauseTiming();
    View v = panel(false);
    w.retained.reset();  // forget the shape: clear the tree and mount afresh
    state.ResumeTiming();
    w.frame(std::move(v));
  }
}
BENCHMARK(BM_FullRemount)->Unit(benchmark::kMicrosecond);

void BM_UnchangedRemount(benchmark::State& state) {
  Window w;
  w.frame(panel());
  w.frame(panel());  // measures are cached from here on
  std::uint64_t allocations = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    View v = panel();
    const std::uint64_t before = g_allocations.load();
    state.ResumeTiming();
    w.frame(std::move(v));
    state.PauseTiming();
    allocations += g_allocations.load() - before;
    ++frames;
    state.ResumeTiming();
  }
  state.counters["allocations_per_frame"] = frames ? double(allocations) / double(frames) : 0;
}
BENCHMARK(BM_UnchangedRemount)->Unit(benchmark::kMicrosecond);

// The two halves of the unchanged frame apart.
void BM_UnchangedMountOnly(benchmark::State& state) {
  Window w;
  w.frame(panel());
  w.frame(panel());
  for (auto _ : state) {
    state.PauseTiming();
    View v = panel();
    state.ResumeTiming();
    w.mount(std::move(v));
    state.PauseTiming();
    w.lay_out();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UnchangedMountOnly)->Unit(benchmark::kMicrosecond);

void BM_UnchangedLayoutOnly(benchmark::State& state) {
  Window w;
  w.frame(panel());
  w.frame(panel());
  for (auto _ : state) {
    state.PauseTiming();
    w.mount(panel());
    state.ResumeTiming();
    w.lay_out();
  }
}
BENCHMARK(BM_UnchangedLayoutOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// What dropping the consumed view alone costs, for comparison with the mount.
void BM_DropPanel(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<View> v = panel();
    state.ResumeTiming();
    v.reset();
  }
}
BENCHMARK(BM_DropPanel)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The cost of pausing and resuming the clock, which the benchmarks above pay once a frame.
void BM_PauseResume(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PauseResume)->Unit(benchmark::kMicrosecond);

}  // namespace
