// The toolkit's one diagnostic writer.
//
// `escribir` renders its template and writes the text plus one line feed to standard error as
// a single line, through the program's one standard-error writer (`std_streams`): lines of
// different threads never interleave, and none waits for the stream. A line standard error does
// not take at once (a full pipe nobody reads) is dropped and counted, and the count is said
// before the next line it takes; any other failure is dropped likewise and the next call tries
// again. Once a write fails with a broken pipe the writer stays silent for the rest of the run.
// Callers put their own component prefix ("quorvel-hal: ") at the start of the text. Safe from
// any thread.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

namespace quorvel_hal::aviso {

// True once standard error has turned out to be a broken pipe; never false again.
[[nodiscard]] bool enmudecido();

// Writes `text` and a line feed as one line (nothing when muted).
void write_line(std::string_view text);

// Appends `text` as given to the diagnostic file `path`, created 0600 when missing, without
// following a link, and only when it is a regular file owned by the effective user: a file
// under /tmp may have been planted by someone else. It never waits on a FIFO. Errors are
// dropped, as diagnostics must never fail their caller.
void append_to_private_file(const std::string& path, std::string_view text);

template <typename... Args>
void escribir(fmt::format_string<Args...> pattern, Args&&... args) {
  if (enmudecido()) {
    return;  // nothing is formatted once muted
  }
  write_line(fmt::format(pattern, std::forward<Args>(args)...));
}

}  // namespace quorvel_hal::aviso
