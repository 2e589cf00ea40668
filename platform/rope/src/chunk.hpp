// Scans over one chunk of valid UTF-8, read on its own: a CR at the chunk's end counts as a
// break of its own and an LF at its start likewise; the tree corrects the count where such a
// CR and LF meet across a chunk border.
#pragma once

#include <cstddef>
#include <string_view>

namespace rope {

struct Summary {
  std::size_t bytes{0};
  std::size_t chars{0};
  std::size_t breaks{0};
  bool starts_lf{false};
  bool ends_cr{false};
};

// The CR LF pair split by the border between a text `a` and the text `b` after it.
[[nodiscard]] inline bool straddles(const Summary& a, const Summary& b) noexcept {
  return a.ends_cr && b.starts_lf;
}

[[nodiscard]] inline Summary combine(const Summary& a, const Summary& b) noexcept {
  return Summary{
      .bytes = a.bytes + b.bytes,
      .chars = a.chars + b.chars,
      .breaks = a.breaks + b.breaks - (straddles(a, b) ? 1 : 0),
      .starts_lf = a.bytes != 0 ? a.starts_lf : b.starts_lf,
      .ends_cr = b.bytes != 0 ? b.ends_cr : a.ends_cr,
  };
}

[[nodiscard]] Summary summarize(std::string_view chunk) noexcept;

// Breaks that end at or before byte `at` (a character border). A CR just before `at` whose LF
// follows at `at` is not counted: that break ends after the LF.
[[nodiscard]] std::size_t breaks_before(std::string_view chunk, std::size_t at) noexcept;

// Byte offset just after the end of break number `n` (from 1); the chunk's length when it holds
// fewer breaks.
[[nodiscard]] std::size_t after_break(std::string_view chunk, std::size_t n) noexcept;

}  // namespace rope
