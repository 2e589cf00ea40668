// Writing an edit into the buffer, the one way every editing operation changes the text.
#pragma once

#include "text_editor_core/buffer.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel_widget_text_editor_core::edit {

// What an edit put in at its start: the given text, with a CR before an LF that would have
// joined a lone CR (see ops.hpp), and the offset right after the given text's characters.
struct Written {
  std::string text{};
  std::size_t text_end{0};
};

// Replaces [start, end) by `text` (valid UTF-8), both offsets clamped to the text, keeping a
// lone CR and an LF that the edit brings together two breaks: a CR goes in right before that
// LF, which so ends its line as CR LF (before the given text when it starts with the LF, after
// it when it ends with the lone CR, in place of an empty one).
Written write(Buffer& b, std::size_t start, std::size_t end, std::string_view text);

// Appends one whole line (its break included) to lines being put together, with a CR before it
// when it is an LF alone that would join the lone CR that ends `out`.
inline void append_line(std::string& out, std::string_view line) {
  if (!out.empty() && out.back() == '\r' && !line.empty() && line.front() == '\n') out += '\r';
  out += line;
}

}  // namespace quorvel_widget_text_editor_core::edit
