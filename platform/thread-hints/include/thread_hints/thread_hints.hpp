// Hints to the scheduler about the calling thread, for a machine whose cores are all busy.
//
// A thread that wakes there waits in the run queue until the task on its core has used up its
// time slice, a few milliseconds, unless the scheduler lets it preempt that task. A frame wakes
// several times (for the display server, the GPU queue, the band workers), so those waits add
// up. A thread that asks for short slices gets an earlier deadline and preempts at wakeup; a
// background thread should instead never preempt the threads a frame waits for.
//
// Each call changes only the calling thread, and only what it names: a niceness the user chose
// stays. It is a hint: the thread works the same when the system refuses it (another kernel, a
// sandbox), and the error says why.
#pragma once

#include <cstdint>
#include <string>

#include <tl/expected.hpp>

namespace thread_hints {

// The time slice `short_slices` asks for, in nanoseconds: well under a frame's CPU bursts, and
// above the least the scheduler grants (0.1 ms).
inline constexpr unsigned long long SHORT_SLICE_NS = 300'000;

// The niceness `background` gives: a smaller share of a busy core, never none.
inline constexpr int BACKGROUND_NICE = 5;

// The calling thread does work that its callers wait for soon after waking it (a frame): its
// time slice becomes SHORT_SLICE_NS, so that at wakeup it preempts a task with a longer one.
[[nodiscard]] tl::expected<void, std::string> short_slices();

// The calling thread does background work (files written, floors generated ahead): it becomes
// batch work at niceness BACKGROUND_NICE (or more, if it had more), which never preempts another
// thread when it wakes and still gets its share of the processor.
[[nodiscard]] tl::expected<void, std::string> background();

// What the calling thread has now: its policy (SCHED_OTHER, SCHED_BATCH, ...), niceness, and
// the slice it asked for (0 for the scheduler's own).
struct Scheduling {
  int policy = 0;
  int nice = 0;
  std::uint64_t slice_ns = 0;
};
[[nodiscard]] tl::expected<Scheduling, std::string> current();

}  // namespace thread_hints
