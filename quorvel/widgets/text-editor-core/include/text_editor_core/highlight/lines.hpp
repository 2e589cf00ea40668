// Routines every highlighting engine shares: splitting a text into lines, turning a line's
// sorted spans into a gap-free cover, and classifying punctuation tokens.
#pragma once

#include "text_editor_core/highlight/span.hpp"
#include "text_editor_core/highlight/split_text.hpp"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel_widget_text_editor_core::highlight {

// The lines of a text split at every LF, a CR right before the LF left out. An empty text, or
// one ending in LF, ends with an empty line, so there is always one line more than LFs.
[[nodiscard]] std::vector<std::string_view> iterate_lines(std::string_view text);

// One `Plain` span over each line (0 to 0 for an empty line).
[[nodiscard]] std::vector<std::vector<Span>> plain_lines(std::string_view text);
// The same written into `out` in place, for a text in one piece or two (split_text.hpp): a list
// that has room already takes its line's span without allocating, and the text is read in one
// pass besides counting its lines.
void fill_plain_lines(const SplitText& text, std::vector<std::vector<Span>>& out);

// The spans (sorted by start) with `Plain` filling every gap up to `line_len`: a span that
// ends at or before the covered part (an empty one included) is dropped and an overlapping one
// is cut at its front.
[[nodiscard]] std::vector<Span> fill_gaps(const std::vector<Span>& spans, std::size_t line_len);

// `Punctuation` for brackets, separators and the path and arrow tokens, `Operator` for other
// ASCII punctuation, nothing for a kind holding anything else (or nothing at all).
[[nodiscard]] std::optional<TokenKind> simbolo(std::string_view kind);

// Whether the first character of the text is an uppercase letter (Unicode Uppercase).
[[nodiscard]] bool empieza_en_mayuscula(std::string_view text);

// The number of characters of valid UTF-8 text.
[[nodiscard]] std::size_t char_count(std::string_view text) noexcept;
// Whether every byte of the text is ASCII, so that its characters are its bytes: counted once
// for a text, that costs less than counting each of its rows.
[[nodiscard]] bool all_ascii(const SplitText& text) noexcept;

}  // namespace quorvel_widget_text_editor_core::highlight
