// With the perf-alloc option the process allocates through the counting allocator, so the
// frame statistics can report allocations per frame and phase. Without it nothing here is
// compiled and the counters stay 0.
#ifdef QUORVEL_UI_PERF_ALLOC

#include "quorvel_ui/eventloop/detail/perf.hpp"
#include "eventloop/perf_report.hpp"

#include <cstdlib>
#include <new>

namespace counter = quorvel_ui::perf::allocation_counter;

void* operator new(std::size_t size) {
  if (void* p = counter::allocate(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counter::allocate(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counter::allocate(size == 0 ? 1 : size); }
void operator delete(void* p) noexcept {
  if (p != nullptr) counter::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }

#endif
