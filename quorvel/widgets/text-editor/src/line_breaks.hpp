// Which line breaks a text holds, as far as the incremental parser is concerned: it counts rows
// at LF only, while the buffer also ends lines at a lone CR, VT, FF, NEL, U+2028 and U+2029 (a
// CR LF pair is one break for both).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvel_widget_text_editor::line_breaks {

// A break other than LF or CR LF: where its bytes start and how many there are.
struct OtherBreak {
  std::size_t at;
  std::size_t len;

  friend bool operator==(const OtherBreak&, const OtherBreak&) = default;
};

// The byte length of a break other than LF or CR LF that starts at byte `i` of `text`, or 0.
[[nodiscard]] inline std::size_t break_besides_lf_at(std::string_view text, std::size_t i) noexcept {
  switch (static_cast<unsigned char>(text[i])) {
    case '\r': return i + 1 >= text.size() || text[i + 1] != '\n' ? 1 : 0;
    case '\v':
    case '\f': return 1;
    case 0xC2: return i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85 ? 2 : 0;
    case 0xE2:
      return i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                     (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)
                 ? 3
                 : 0;
    default: return 0;
  }
}

// Whether a break other than LF or CR LF starts at byte `i` of `text`.
[[nodiscard]] inline bool starts_break_besides_lf(std::string_view text, std::size_t i) noexcept {
  return break_besides_lf_at(text, i) != 0;
}

// Whether any of the `n` bytes could start a break other than LF or CR LF: VT, FF, a CR that no
// LF follows (`after` is the byte after the last, 0 at the text's end), or the first byte of
// NEL, U+2028 or U+2029. Written without an early exit, so that the compiler tests many bytes at
// once; a CR LF text passes as quickly as an LF one.
[[nodiscard]] inline bool may_start_break(const unsigned char* bytes, std::size_t n, unsigned char after) noexcept {
  if (n == 0) return false;
  unsigned char hit = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const unsigned char c = bytes[i];
    hit |= static_cast<unsigned char>((c == '\v') | (c == '\f') | ((c == '\r') & (bytes[i + 1] != '\n')) | (c == 0xC2) |
                                      (c == 0xE2));
  }
  const unsigned char c = bytes[n - 1];
  hit |= static_cast<unsigned char>((c == '\v') | (c == '\f') | ((c == '\r') & (after != '\n')) | (c == 0xC2) | (c == 0xE2));
  return hit != 0;
}

// Calls `f(OtherBreak)` for every break other than LF or CR LF, in order, until it returns
// false. The whole text is scanned on every highlight, so blocks in which no byte could start
// such a break are passed over at once; a block that has one is looked at byte by byte.
template <class F>
void each_break_besides_lf(std::string_view text, F&& f) {
  constexpr std::size_t BLOCK = 64;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t block = 0; block < text.size(); block += BLOCK) {
    const std::size_t end = text.size() - block < BLOCK ? text.size() : block + BLOCK;
    if (!may_start_break(bytes + block, end - block, end < text.size() ? bytes[end] : 0)) continue;
    for (std::size_t i = block; i < end; ++i)
      if (const std::size_t len = break_besides_lf_at(text, i); len != 0 && !f(OtherBreak{.at = i, .len = len})) return;
  }
}

// Whether a break other than LF or CR LF occurs: a lone CR, VT, FF, NEL, U+2028 or U+2029.
// Where none does, the buffer's lines and the parser's rows are the same.
[[nodiscard]] inline bool any_besides_lf(std::string_view text) {
  bool found = false;
  each_break_besides_lf(text, [&](OtherBreak) {
    found = true;
    return false;
  });
  return found;
}

// Every break other than LF or CR LF, in order.
[[nodiscard]] inline std::vector<OtherBreak> breaks_besides_lf(std::string_view text) {
  std::vector<OtherBreak> out;
  each_break_besides_lf(text, [&](OtherBreak b) {
    out.push_back(b);
    return true;
  });
  return out;
}

// Whether the text holds a CR (of a pair or not) or any other break but LF. Such text, put
// anywhere, may make a break the parser does not count.
[[nodiscard]] inline bool any_cr_or_besides_lf(std::string_view text) {
  return text.find('\r') != std::string_view::npos || any_besides_lf(text);
}

}  // namespace quorvel_widget_text_editor::line_breaks
