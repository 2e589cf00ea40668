#include "thread_hints/thread_hints.hpp"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace thread_hints {

namespace {

// The kernel's sched_attr (its first version), which glibc 2.36 does not declare; the kernel's
// own header clashes with <sched.h>.
struct SchedAttr {
  std::uint32_t size;
  std::uint32_t sched_policy;
  std::uint64_t sched_flags;
  std::int32_t sched_nice;
  std::uint32_t sched_priority;
  std::uint64_t sched_runtime;
  std::uint64_t sched_deadline;
  std::uint64_t sched_period;
};

tl::unexpected<std::string> failure() { return tl::unexpected(std::string(std::strerror(errno))); }

// The calling thread's attributes (0 names it).
tl::expected<SchedAttr, std::string> attr_now() {
  SchedAttr attr{};
  if (::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0U) != 0) return failure();
  return attr;
}

// The calling thread's attributes, changed by `change` and set again, so whatever the hint leaves
// alone (a niceness the user chose, the policy) stays.
template <typename Change>
tl::expected<void, std::string> change_attr(Change change) {
  auto now = attr_now();
  if (!now) return tl::unexpected(now.error());
  SchedAttr attr = *now;
  attr.size = sizeof attr;
  attr.sched_flags = 0;
  change(attr);
  if (::syscall(SYS_sched_setattr, 0, &attr, 0U) != 0) return failure();
  return {};
}

}  // namespace

tl::expected<void, std::string> short_slices() {
  return change_attr([](SchedAttr& a) { a.sched_runtime = SHORT_SLICE_NS; });
}

tl::expected<void, std::string> background() {
  return change_attr([](SchedAttr& a) {
    // An idle thread stays idle, and a thread niced further stays so.
    if (a.sched_policy != SCHED_IDLE) a.sched_policy = SCHED_BATCH;
    a.sched_nice = std::max(a.sched_nice, BACKGROUND_NICE);
    a.sched_runtime = 0;
  });
}

tl::expected<Scheduling, std::string> current() {
  return attr_now().map([](const SchedAttr& a) {
    return Scheduling{.policy = int(a.sched_policy), .nice = a.sched_nice, .slice_ns = a.sched_runtime};
  });
}

}  // namespace thread_hints
