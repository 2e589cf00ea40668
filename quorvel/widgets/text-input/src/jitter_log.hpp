// The width-jitter log's writer, with its file and counter as arguments so tests can use their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace quorvel_widget_text_input::rico {

// Appends `line` to `path`, creating it 0600, unless the name is a link, not a regular file or
// belongs to another user; it never waits on a FIFO. Failures are dropped.
void append_private(const char* path, const std::string& line);

// The rule of `avisar_ancho_inestable` on `path` and `counter`.
void note_width_change(const char* path, std::atomic<std::uint64_t>& counter, float previous, float next);

}  // namespace quorvel_widget_text_input::rico
