// Process-wide frame counters read by the frame statistics.
#pragma once

#include <atomic>
#include <cstdint>

namespace quorvel_ui::perf {

inline std::atomic<std::uint64_t> RETENIDOS { 0 };  // retained frames attempted
inline std::atomic<std::uint64_t> OCLUIDOS { 0 };   // frames skipped on an occluded window

}  // namespace quorvel_ui::perf
