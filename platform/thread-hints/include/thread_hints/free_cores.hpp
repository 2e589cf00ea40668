// How many cores no task wants at this moment, for work that should use only spare time.
//
// A helper thread woken on a busy core competes with the task already there, and with the
// thread that handed it the work: on a machine whose cores are all taken, sharing work out
// makes it slower than doing it alone. Work that can be shared asks first how many cores are
// idle and takes helpers only for those.
//
// The count is the kernel's number of runnable tasks at this instant (the fourth field of
// /proc/loadavg) against the cores the calling thread may run on. The calling thread is one of
// those tasks and keeps its own core, so the answer is the cores beyond it. It is a snapshot:
// a moment later the machine may be busier or quieter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace thread_hints {

// Cores the calling thread may run on, besides its own, that no runnable task wants now. Fails
// with the reason when the count cannot be read.
[[nodiscard]] tl::expected<std::uint32_t, std::string> free_cores();

// The same count from the text of /proc/loadavg and the number of cores the caller may use;
// fails on text not in that form.
[[nodiscard]] tl::expected<std::uint32_t, std::string> free_cores_from(std::string_view loadavg, std::uint32_t cores);

}  // namespace thread_hints
