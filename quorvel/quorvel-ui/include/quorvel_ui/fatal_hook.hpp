// The runtime's fatal-error hook: every unrecoverable error on any thread (a broken
// invariant reported through `fatal::fail`, an exception that escapes a thread) writes its
// report, flushes the standard streams and ends the process with status 101 through `_Exit`,
// so no exit handler or static destructor runs under live timer threads.
#pragma once

namespace quorvel_ui {

inline constexpr int STATUS_FATAL = 101;

// Installs the hook in place of the current one, which it runs first to write its report.
void install_fatal_hook();

}  // namespace quorvel_ui
