// The frame statistics' report and hint lines, their intervals and the counting allocator.
#pragma once

#include "quorvel_ui/eventloop/detail/perf.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_ui::perf {

// The interval a variable's value asks for: none (off) when unset, empty or exactly "0"; N for
// an unsigned decimal N ≥ 2 with an optional leading "+"; `fallback` for anything else ("1",
// "00", "abc", "-3", a number past 64 bits).
[[nodiscard]] std::optional<std::uint64_t> parse_interval(std::optional<std::string_view> raw, std::uint64_t fallback);

// What a report reads besides the batch: the view size, the census and the two counters'
// growth since the previous report, and the allocation counter.
struct ReportContext {
  std::uint64_t tam_view { 0 };
  std::uint64_t censo_views { 0 };
  std::uint64_t censo_rare { 0 };
  std::uint64_t retenidos { 0 };      // growth since the previous report
  std::uint64_t tapados { 0 };        // growth of the occluded count since the previous report
  std::uint64_t asignaciones { 0 };   // 0: no counting allocator installed
};

// The summary line of a batch of at least two samples (without the line feed).
[[nodiscard]] std::string summary_line(std::span<const FrameSample> batch, const ReportContext& context);

// Writes the summary line of `batch` through the toolkit's diagnostic writer, reading the
// process-wide values and moving the previous-report marks on.
void report(std::span<const FrameSample> batch);

// The hint counter's step: counts one frame against `every`; when the count reaches it, resets
// it and returns the lines to print (none for an empty list).
[[nodiscard]] std::vector<std::string> hint_lines(std::uint64_t& count, std::uint64_t every,
                                                  std::span<const BoundaryHint> hints);

[[nodiscard]] AllocCounts thread_alloc_counts();  // this thread's

// The counting allocator: counts each request, then forwards it to the system allocator.
namespace allocation_counter {
[[nodiscard]] void* allocate(std::size_t size);
[[nodiscard]] void* allocate_zeroed(std::size_t size);
[[nodiscard]] void* reallocate(void* p, std::size_t old_size, std::size_t new_size);
void free(void* p);
}  // namespace contador_alloc

}  // namespace quorvel_ui::perf
