// Recursion that may go deeper than the thread's stack: the layout of a chain of nested nodes
// recurses once or more per level, and mounting accepts chains far deeper than a thread's
// stack holds at that rate. `keep_stack_room` runs its work where it is when the stack has
// room for it, and otherwise on a fresh stack segment of its own, freed when the work
// returns; so only a deep recursion pays, and then only every segment's worth of levels.
//
// The work runs on the same thread (thread-local state, callbacks and allocators see no
// difference) and must not throw.
#pragma once

#include <cstddef>
#include <functional>

namespace layout::detail {

// How much stack a level of work may take at most before the next check, measure callbacks
// included.
inline constexpr std::size_t STACK_RESERVE = std::size_t { 1 } << 20;
// The size of each fresh segment.
inline constexpr std::size_t STACK_SEGMENT = std::size_t { 32 } << 20;

// Whether the current stack has less than STACK_RESERVE bytes left.
[[nodiscard]] bool stack_low();
// Runs `work` on a fresh segment.
void run_on_fresh_stack(const std::function<void()>& work);

template <class F>
auto keep_stack_room(F&& work) -> decltype(work()) {
  if (!stack_low()) return work();
  decltype(work()) out {};
  run_on_fresh_stack([&] { out = work(); });
  return out;
}

}  // namespace layout::detail
