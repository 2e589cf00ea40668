#include "deep_stack.hpp"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define LAYOUT_ASAN_FIBERS 1
#endif

namespace layout::detail {

namespace {

// The lowest address the current stack may reach, learnt once per thread and replaced while
// work runs on a segment.
thread_local std::uintptr_t t_stack_low = 0;
thread_local bool t_known = false;

std::uintptr_t thread_stack_low() {
  pthread_attr_t attr;
  void* base = nullptr;
  std::size_t size = 0;
  std::size_t guard = 0;
  std::uintptr_t low = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    if (pthread_attr_getstack(&attr, &base, &size) == 0) low = reinterpret_cast<std::uintptr_t>(base);
    if (pthread_attr_getguardsize(&attr, &guard) == 0) low += guard;
    pthread_attr_destroy(&attr);
  }
  if (low == 0) {
    // Unknown: count on the smallest stack a thread is commonly given below this frame.
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    low = here > (std::uintptr_t { 256 } << 10) ? here - (std::uintptr_t { 256 } << 10) : 0;
  }
  return low;
}

struct Segment {
  const std::function<void()>* work { nullptr };
  ucontext_t caller {};
  ucontext_t callee {};
  void* fake_stack { nullptr };  // the sanitizer's record of the caller's stack
  const void* caller_bottom { nullptr };
  std::size_t caller_size { 0 };
};

thread_local Segment* t_segment = nullptr;

void segment_entry() {
  Segment* s = t_segment;
#if defined(LAYOUT_ASAN_FIBERS)
  __sanitizer_finish_switch_fiber(nullptr, &s->caller_bottom, &s->caller_size);
#endif
  (*s->work)();
#if defined(LAYOUT_ASAN_FIBERS)
  __sanitizer_start_switch_fiber(nullptr, s->caller_bottom, s->caller_size);  // this segment ends
#endif
  swapcontext(&s->callee, &s->caller);
}

}  // namespace

bool stack_low() {
  if (!t_known) {
    t_stack_low = thread_stack_low();
    t_known = true;
  }
  const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return here < t_stack_low + STACK_RESERVE;
}

void run_on_fresh_stack(const std::function<void()>& work) {
  void* memory = mmap(nullptr, STACK_SEGMENT, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                      -1, 0);
  if (memory == MAP_FAILED) std::abort();  // out of address space: the recursion cannot go on
  // The lowest page stays inaccessible, so running past the segment faults at once.
  const std::size_t page = 4096;
  mprotect(memory, page, PROT_NONE);

  Segment s;
  s.work = &work;
  Segment* outer = t_segment;
  t_segment = &s;
  const std::uintptr_t outer_low = t_stack_low;
  t_stack_low = reinterpret_cast<std::uintptr_t>(memory) + page;

  getcontext(&s.callee);
  s.callee.uc_stack.ss_sp = memory;
  s.callee.uc_stack.ss_size = STACK_SEGMENT;
  s.callee.uc_link = nullptr;
  makecontext(&s.callee, segment_entry, 0);
#if defined(LAYOUT_ASAN_FIBERS)
  __sanitizer_start_switch_fiber(&s.fake_stack, memory, STACK_SEGMENT);
#endif
  swapcontext(&s.caller, &s.callee);
#if defined(LAYOUT_ASAN_FIBERS)
  __sanitizer_finish_switch_fiber(s.fake_stack, nullptr, nullptr);
#endif

  t_stack_low = outer_low;
  t_segment = outer;
  munmap(memory, STACK_SEGMENT);
}

}  // namespace layout::detail
