// Foldable regions found by indentation alone: a non-blank line heads a region when the next
// non-blank line is indented deeper, and the region runs to the last deeper line. Blank lines
// never extend a region. Also the chain of block headers enclosing a line, for pinning above
// an editor's first visible line.
//
// Indentation counts spaces as 1 and tabs to the next multiple of 4; any other character (the
// no-break space included) ends it. A line of spaces and tabs alone is blank whatever break
// ends it (LF, CR LF, a lone CR, VT, FF, NEL, U+2028 or U+2029). Nothing fails: a line the
// accessor lacks, or one past the count, ends a scan.
#pragma once

#include "text_editor_core/buffer.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel_widget_text_editor_core {

// Lines `start` (the header, left visible when folded) to `end`, with end > start.
struct Plegable {
  std::size_t start{0};
  std::size_t end{0};

  friend bool operator==(const Plegable&, const Plegable&) = default;
};

// The text of line i, or nothing when there is no such line.
using LineAccessor = std::function<std::optional<std::string>(std::size_t)>;

// Reads the buffer's lines (with their breaks).
[[nodiscard]] LineAccessor lines_of(const Buffer& buffer);

// The indentation width of a line; nothing when it is blank (only spaces and tabs, up to its
// end or its break).
[[nodiscard]] std::optional<std::size_t> sangria(std::string_view line);

// The region headed by line `a`; reads lines only up to the region's end.
[[nodiscard]] std::optional<Plegable> plegable_desde(std::size_t count, const LineAccessor& line,
                                                     std::size_t a);
// Whether line `a` heads a region (the first non-blank line after it is deeper).
[[nodiscard]] bool hay_plegable_en(std::size_t count, const LineAccessor& line, std::size_t a);
// Every region of the text in one pass, sorted by start; inner regions after their outer one.
[[nodiscard]] std::vector<Plegable> plegables(std::span<const std::string> lines);
// The header lines of the blocks enclosing line `top`, outermost first, looking at most `max`
// lines down (for the first non-blank line) and `max` lines up.
[[nodiscard]] std::vector<std::size_t> cadena_de_bloques(std::size_t count,
                                                         const LineAccessor& line,
                                                         std::size_t top, std::size_t max);
// The first region of the list that starts at `line`.
[[nodiscard]] std::optional<Plegable> plegable_en(std::span<const Plegable> regions,
                                                  std::size_t line);

}  // namespace quorvel_widget_text_editor_core
