/*
 * Checks the frame-performance helpers on hand-made input: reading the report interval, formatting
 * a batch of frame samples as one line, pacing the repaint hints, counting allocations and timing
 * event work. The formatting tests compare whole strings, so a change of wording, order or
 * rounding in the summary line breaks them. The allocation counts and the event time outlive a
 * single test, so those tests take a difference or empty the total first.
 */
#include "quorvel_ui/eventloop/detail/perf.hpp"
#include "eventloop/perf_report.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

using namespace quorvel_ui::perf;

// Unset, empty and exactly "0" give no interval. Other text that is not a plain number of at least
// 2 falls back to the default, 60 here: "00", "+0" and "1" do, as do surrounding spaces and 2^64,
// one past the largest value that fits. A leading plus is accepted when digits above that bound
// follow, so "+30" is 30.
TEST(PerfInterval, ValuesTable) {
  struct Case {
    std::optional<std::string_view> raw;
    std::optional<std::uint64_t> interval;
  };
  const Case cases[] = {
    { std::nullopt, std::nullopt }, { "", std::nullopt },  { "0", std::nullopt }, { "1", 60 },   { "abc", 60 },
    { "-3", 60 },                   { "00", 60 },          { "+0", 60 },          { "+", 60 },   { " 30", 60 },
    { "30 ", 60 },                  { "+30", 30 },         { "2", 2 },            { "120", 120 },
    { "18446744073709551615", 18446744073709551615ull },   { "18446744073709551616", 60 },
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_interval(c.raw, 60), c.interval) << (c.raw ? *c.raw : "(unset)");
  }
}

const std::string ALLOC_NA = " | alloc n/a (build quorvel-ui with its perf-alloc option, -DQUORVEL_UI_PERF_ALLOC=ON, to count)";

TEST(PerfReport, LineWithBoundaryPartOnly) {
  FrameSample a { .view_us = 10, .mount_us = 20, .layout_us = 30, .paint_us = 40, .raster_us = 50, .gpu_us = 60,
                  .present_us = 70, .acquire_us = 5, .entre_us = 1000, .eventos_us = 200, .total_us = 100, .nodos = 12,
                  .cache_hits = 3, .cache_misses = 1 };
  // The cache counters are running totals, so the line shows last minus first: 10 - 3 = 7 hits and
  // 1 - 1 = 0 misses.
  FrameSample b { .view_us = 30, .mount_us = 40, .layout_us = 50, .paint_us = 60, .raster_us = 70, .gpu_us = 80,
                  .present_us = 90, .acquire_us = 15, .entre_us = 3000, .eventos_us = 400, .total_us = 300, .nodos = 9,
                  .cache_hits = 10, .cache_misses = 1, .layout_reusado = true, .mount_reciclado = true };
  const FrameSample batch[] = { a, b };
  // Wall time is the sum of three means, 2000 + 10 + 200 = 2210 µs, and 1,000,000 / 2210 gives
  // 452.5 fps. Idle is 2000 - 300 = 1700.
  EXPECT_EQ(summary_line(batch, { .tam_view = 96 }),
            "[quorvel-perf] n=2 nodes=12 View=96B | total 200/300 | view 20/30 mount 30/40 layout 40/50 paint 50/60 "
            "raster 60/70 gpu 70/80 present 80/90 µs (media/p95) | pared 2210 = entre 2000/3000 (eventos 300 + ocio "
            "1700) + acquire 10/15 + total 200 ⇒ 452.5 fps | layout-reuso 1/2 mount-reciclo 1/2 layout-reciclo 0/2"
            " | boundary 7 hits / 0 miss" +
                ALLOC_NA);
}

TEST(PerfReport, LineWithEveryPartZeroWallAndNoIdle) {
  // No wall time: fps 0. More event time than time between frames: idle 0.
  FrameSample a { .over_paint_us = 4, .over_raster_us = 2, .submit_us = 8, .eventos_us = 10, .allocs = 100,
                  .allocs_view = 10, .allocs_mount = 20, .allocs_paint = 30, .bytes = 2048, .bytes_view = 1024,
                  .bytes_paint = 1024, .over_cache = true, .salteado = true, .layout_reciclado = true };
  FrameSample b { .over_paint_us = 6, .over_raster_us = 2, .submit_us = 8, .eventos_us = 10, .allocs = 200,
                  .allocs_view = 10, .allocs_mount = 20, .allocs_paint = 30, .bytes = 4096, .bytes_view = 1024,
                  .bytes_paint = 1024 };
  const FrameSample batch[] = { a, b };
  const ReportContext context { .tam_view = 200, .censo_views = 200, .censo_rare = 30, .retenidos = 4, .tapados = 0,
                                .asignaciones = 1 };
  // The remainder is the mean less the named phases: 150 - 10 - 20 - 30 = 90 allocations, and 3072
  // - 1024 - 1024 = 1024 bytes, shown as 1K. With no cache hits or misses the boundary part is
  // left out.
  EXPECT_EQ(summary_line(batch, context),
            "[quorvel-perf] n=2 nodes=0 View=200B rare=30/200(15%) | total 0/0 | view 0/0 mount 0/0 layout 0/0 paint "
            "0/0 raster 0/0 gpu 0/0 present 0/0 µs (media/p95) | pared 0 = entre 0/0 (eventos 10 + ocio 0) + acquire "
            "0/0 + total 0 ⇒ 0.0 fps | layout-reuso 0/2 mount-reciclo 0/2 layout-reciclo 1/2 | salteados 1/2 "
            "retenidos 4 tapados 0 | over-paint 5 over-tex 0 over-raster 2 over-cache 1/2 submit 8 | alloc 150/200 "
            "(3 KB) [view 10·1K mount 20·0K layout 0·0K paint 30·1K resto 90·1K]");
}

TEST(PerfReport, P95OfSixtyIsTheFiftyEighthSmallest) {
  std::vector<FrameSample> batch(60);
  std::vector<double> totals(60);
  std::iota(totals.begin(), totals.end(), 1.0);
  // The order is scrambled, with a fixed seed so that runs repeat, because the percentile must not
  // depend on samples arriving sorted.
  std::shuffle(totals.begin(), totals.end(), std::mt19937(7));
  for (std::size_t i = 0; i < batch.size(); ++i) batch[i].total_us = 2 * totals[i];
  const std::string line = summary_line(batch, {});
  // The 58th smallest is 2 * 58 = 116, and the mean is 2 * 30.5 = 61. The closing bar keeps a
  // longer number from matching.
  EXPECT_NE(line.find("| total 61/116 |"), std::string::npos) << line;
}

TEST(PerfHints, PrintEveryNthFrameAndRestartWhenTheListIsEmpty) {
  const BoundaryHint hints[] = { { .nodos = 3, .description = "  nodo 4 · 3 nodos" },
                                 { .nodos = 5, .description = "  nodo 9 · 5 nodos" } };
  // Carries the pacing from one call to the next, so it has to live outside the loop.
  std::uint64_t count = 0;
  std::vector<int> printed;
  for (int frame = 1; frame <= 15; ++frame) {
    const auto lines = hint_lines(count, 5, hints);
    if (!lines.empty()) {
      printed.push_back(frame);
      // Stops the test here on a mismatch, since the lines below index up to 2. The three are a
      // heading, which sums 3 + 5 = 8 nodes, and one line per hint.
      ASSERT_EQ(lines.size(), 3u);
      EXPECT_EQ(lines[0],
                "[quorvel] 2 subárbol(es) quieto(s), 8 nodos que se repintan de gusto — poneles .repaint_boundary(clave):");
      EXPECT_EQ(lines[2], "  nodo 9 · 5 nodos");
    }
  }
  EXPECT_EQ(printed, (std::vector<int> { 5, 10, 15 }));

  count = 0;
  printed.clear();
  for (int frame = 1; frame <= 10; ++frame) {
    // Frame 5 would have printed, but has nothing to list. The next lines come at frame 10, not at
    // 6.
    const auto lines = hint_lines(count, 5, frame == 5 ? std::span<const BoundaryHint>() : std::span(hints));
    if (!lines.empty()) printed.push_back(frame);
  }
  EXPECT_EQ(printed, (std::vector<int> { 10 }));
}

TEST(PerfAlloc, CounterCountsGrowthAndFrees) {
  const AllocCounts before = thread_alloc_counts();
  void* p = allocation_counter::allocate(100);
  p = allocation_counter::reallocate(p, 100, 40);   // shrinking adds no bytes
  p = allocation_counter::reallocate(p, 40, 140);   // growth of 100
  void* z = allocation_counter::allocate_zeroed(16);
  EXPECT_EQ(static_cast<unsigned char*>(z)[15], 0);
  allocation_counter::free(p);
  allocation_counter::free(z);
  const AllocCounts after = thread_alloc_counts();
  // Both reallocations count as allocations but not as frees, hence 4 against 2. The bytes are 100
  // + 0 + 100 + 16 = 216.
  EXPECT_EQ(after.asignaciones - before.asignaciones, 4u);
  EXPECT_EQ(after.bytes - before.bytes, 216u);
  EXPECT_EQ(after.liberaciones - before.liberaciones, 2u);
}

TEST(PerfTimer, EventTimeAccumulatesUntilTaken) {
  (void)take_otros();
  // Two spans of at least a millisecond each by the steady clock: their sum is at least two.
  const auto span = [] {
    // Declared before the deadline is computed and destroyed after the loop, so its lifetime
    // covers the full millisecond.
    CronometroOtros t;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < until) {
    }
  };
  span();
  span();
  EXPECT_GE(take_otros(), 2000.0);  // microseconds
  // Taking the total also clears it, so a second take with no span between finds exactly zero.
  EXPECT_EQ(take_otros(), 0.0);
}

}  // namespace
