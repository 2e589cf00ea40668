// Frame statistics and repaint-boundary hints, both switched on by environment variables and
// free when off.
//
// `QUORVEL_PERF` makes the frame pipeline hand one `FrameSample` per drawn frame to `submit`;
// every N samples one summary line goes to standard error. `QUORVEL_BOUNDARY_HINT` makes
// `reportar_boundaries` print the advisor's suggestions on standard output every N-th frame.
//
// Threads: samples, reports, hints and the event timer live on the UI thread (the batch, the
// event time and the previous frame's end are per thread). The counters below are atomic and
// may be bumped from anywhere.
#pragma once

#include "quorvel_ui/eventloop/detail/counters.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_ui::perf {

// One drawn frame's measurements; times in microseconds.
struct FrameSample {
  double view_us { 0 };
  double mount_us { 0 };
  double layout_us { 0 };
  double paint_us { 0 };
  double raster_us { 0 };
  double gpu_us { 0 };
  double over_paint_us { 0 };
  double over_tex_us { 0 };
  double over_raster_us { 0 };
  double submit_us { 0 };
  double present_us { 0 };
  double acquire_us { 0 };
  double entre_us { 0 };    // from the previous frame's end to this frame's start
  double eventos_us { 0 };  // event handling since the previous frame
  double total_us { 0 };
  std::uint64_t nodos { 0 };
  std::uint64_t cache_hits { 0 };    // running totals of the repaint cache
  std::uint64_t cache_misses { 0 };
  std::uint64_t allocs { 0 };
  std::uint64_t allocs_view { 0 };
  std::uint64_t allocs_mount { 0 };
  std::uint64_t allocs_layout { 0 };
  std::uint64_t allocs_paint { 0 };
  std::uint64_t bytes { 0 };
  std::uint64_t bytes_view { 0 };
  std::uint64_t bytes_mount { 0 };
  std::uint64_t bytes_layout { 0 };
  std::uint64_t bytes_paint { 0 };
  bool over_cache { false };
  bool salteado { false };
  bool layout_reusado { false };
  bool mount_reciclado { false };
  bool layout_reciclado { false };
};

inline constexpr std::string_view VAR_PERF = "QUORVEL_PERF";
inline constexpr std::string_view VAR_BOUNDARY_HINT = "QUORVEL_BOUNDARY_HINT";
inline constexpr std::uint64_t DEFAULT_PERF_INTERVAL = 60;
inline constexpr std::uint64_t DEFAULT_HINT_INTERVAL = 120;

// The two intervals, read from the environment once per process.
[[nodiscard]] std::optional<std::uint64_t> interval();
[[nodiscard]] std::optional<std::uint64_t> boundary_hint();

// The frame pipeline bumps `RETENIDOS` and `OCLUIDOS` (counters.hpp); the view census runs
// once per process, on the first sampled frame that swaps this to true.
extern std::atomic<bool> CENSO_HECHO;

void set_tam_view(std::uint64_t bytes);
void set_censo(std::uint64_t views, std::uint64_t rare);

// Adds one sample to the batch and reports when the batch is full; nothing when off.
void submit(const FrameSample& sample);

// The per-thread event time: accumulated by `CronometroOtros`, read and reset by the frame.
[[nodiscard]] double take_otros();
// The instant the previous frame ended on this thread, kept by the frame pipeline.
[[nodiscard]] std::optional<std::chrono::steady_clock::time_point>& previous_frame_end();

// Adds the time from its creation to its end to the thread's event time.
class CronometroOtros {
 public:
  CronometroOtros() : start_(std::chrono::steady_clock::now()) {}
  CronometroOtros(const CronometroOtros&) = delete;
  CronometroOtros& operator=(const CronometroOtros&) = delete;
  ~CronometroOtros();

 private:
  std::chrono::steady_clock::time_point start_;
};

// One repaint-boundary suggestion as the hints print it.
struct BoundaryHint {
  std::uint64_t nodos { 0 };     // nodes in the suggested subtree
  std::string description {};    // the advisor's one-line description
};

// Prints the suggestions on standard output every N-th frame while the hints are on.
void reportar_boundaries(std::span<const BoundaryHint> hints);

// Allocation counters; they stay 0 unless the counting allocator is built in
// (QUORVEL_UI_PERF_ALLOC).
struct AllocCounts {
  std::uint64_t asignaciones { 0 };
  std::uint64_t liberaciones { 0 };
  std::uint64_t bytes { 0 };
};
[[nodiscard]] AllocCounts alloc_counts();         // process-wide

// Times the consecutive phases of one frame and counts their allocations; every reading is 0
// while the statistics are off, and then no clock is read.
class PhaseClock {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PhaseClock(bool on) : on_(on) {
    if (on_) {
      last_ = Clock::now();
      alloc_last_ = alloc_counts();
    }
  }
  [[nodiscard]] bool on() const { return on_; }
  // Microseconds since the previous lap (or the start); the next phase starts now.
  double lap() {
    if (!on_) return 0;
    const Clock::time_point now = Clock::now();
    const double us = std::chrono::duration<double, std::micro>(now - last_).count();
    last_ = now;
    return us;
  }
  // Allocations and bytes since the previous allocation lap (or the start), never negative.
  void alloc_lap(std::uint64_t& allocs, std::uint64_t& bytes) {
    if (!on_) return;
    const AllocCounts now = alloc_counts();
    allocs = now.asignaciones > alloc_last_.asignaciones ? now.asignaciones - alloc_last_.asignaciones : 0;
    bytes = now.bytes > alloc_last_.bytes ? now.bytes - alloc_last_.bytes : 0;
    alloc_last_ = now;
  }

 private:
  bool on_;
  Clock::time_point last_ {};
  AllocCounts alloc_last_ {};
};

}  // namespace quorvel_ui::perf
