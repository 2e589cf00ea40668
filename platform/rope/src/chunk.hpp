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
  std::size_t feeds{0};  // LF characters, those of CR LF pairs included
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
      .feeds = a.feeds + b.feeds,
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

// The breaks of a summary that are not LF or CR LF: a lone CR, VT, FF, NEL, U+2028, U+2029.
// `followed_by_lf` says an LF comes right after the text, so that a CR ending it is one pair
// with that LF.
[[nodiscard]] inline std::size_t breaks_besides_lf(const Summary& s, bool followed_by_lf) noexcept {
  return s.breaks - s.feeds - (followed_by_lf && s.ends_cr ? 1 : 0);
}

namespace detail {
// When a break starts at byte `i`, the number of bytes of that break counted from `i` (2 for
// CR LF); 0 when no break starts there. An LF right after a CR belongs to that CR's break.
[[nodiscard]] std::size_t break_at(std::string_view s, std::size_t i) noexcept;
[[nodiscard]] inline bool may_start_break(unsigned char c) noexcept {
  return (c >= 0x0A && c <= 0x0D) || c == 0xC2 || c == 0xE2;
}
}  // namespace detail

// Calls `f(n)` for every break of the chunk other than LF or CR LF, with `n` the number of
// breaks that come before it in the chunk; `followed_by_lf` as above.
template <class F>
void each_break_besides_lf(std::string_view chunk, bool followed_by_lf, F&& f) {
  std::size_t before = 0;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const auto c = static_cast<unsigned char>(chunk[i]);
    if (!detail::may_start_break(c)) continue;
    const std::size_t len = detail::break_at(chunk, i);
    if (len == 0) continue;
    const bool pair = c == 0x0D && (len == 2 || (i + 1 == chunk.size() && followed_by_lf));
    if (c != 0x0A && !pair) f(before);
    ++before;
  }
}

}  // namespace rope
