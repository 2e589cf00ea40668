// The process-wide fatal-error hook.
//
// A broken internal invariant is not an error a caller can handle: `fail` reports it with a
// short fixed text and ends the process with status 101, on whichever thread it happens. The
// runtime may install its own hook (for example to flush diagnostics first); a hook that
// returns is followed by the default ending, so `fail` never returns.
#pragma once

#include <string_view>

namespace fatal {

inline constexpr int EXIT_STATUS = 101;

using Hook = void (*)(std::string_view text);

// Installs `hook` (nullptr restores the default) and returns the previous one.
Hook set_hook(Hook hook) noexcept;

[[noreturn]] void fail(std::string_view text) noexcept;

}  // namespace fatal
