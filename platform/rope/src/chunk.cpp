#include "chunk.hpp"

#include "rope/utf8.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace rope {
namespace {

constexpr unsigned char LF = 0x0A, CR = 0x0D;

using detail::break_at;
using detail::may_start_break;

}  // namespace

std::size_t detail::break_at(std::string_view s, std::size_t i) noexcept {
  constexpr unsigned char VT = 0x0B, FF = 0x0C;
  auto b = [&](std::size_t k) -> unsigned char {
    return k < s.size() ? static_cast<unsigned char>(s[k]) : 0;
  };
  switch (b(i)) {
    case LF:
      return i > 0 && b(i - 1) == CR ? 0 : 1;
    case CR:
      return b(i + 1) == LF ? 2 : 1;
    case VT:
    case FF:
      return 1;
    case 0xC2:  // NEL
      return b(i + 1) == 0x85 ? 2 : 0;
    case 0xE2:  // LINE SEPARATOR, PARAGRAPH SEPARATOR
      return b(i + 1) == 0x80 && (b(i + 2) == 0xA8 || b(i + 2) == 0xA9) ? 3 : 0;
    default:
      return 0;
  }
}

// One pass over the bytes counts characters, breaks and LFs together: opening a text summarises
// every byte of it, so this loop is most of the cost of building a rope. It takes eight bytes at
// a time, counting their characters at once and looking only at the bytes that may start a
// break.
Summary summarize(std::string_view chunk) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
  const std::size_t n = chunk.size();
  std::size_t chars = 0, breaks = 0, feeds = 0;
  // The byte at `k` may start a break; it is read again here, so a byte taken for one by
  // mistake costs nothing but the look.
  auto candidate = [&](std::size_t k) {
    switch (p[k]) {
      case LF:
        ++feeds;
        breaks += k > 0 && p[k - 1] == CR ? 0 : 1;  // the LF of a CR LF pair ends the CR's break
        break;
      case 0x0B:  // VT
      case 0x0C:  // FF
      case CR:
        ++breaks;
        break;
      case 0xC2:  // NEL
        breaks += k + 1 < n && p[k + 1] == 0x85 ? 1 : 0;
        break;
      case 0xE2:  // LINE SEPARATOR, PARAGRAPH SEPARATOR
        breaks += k + 2 < n && p[k + 1] == 0x80 && (p[k + 2] == 0xA8 || p[k + 2] == 0xA9) ? 1 : 0;
        break;
      default:
        break;
    }
  };
  constexpr std::uint64_t EACH = 0x0101010101010101ULL, HIGH = 0x80 * EACH;
  // A high bit for every byte that is zero (and perhaps for some above one that is).
  auto zero_bytes = [](std::uint64_t v) { return (v - EACH) & ~v & HIGH; };
  // The number of bytes whose high bit is set in a word holding high bits alone.
  auto count_high = [](std::uint64_t v) { return static_cast<std::size_t>(((v >> 7) * EACH) >> 56); };
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    // Continuation bytes are 10xxxxxx: high bit set, the bit below clear.
    chars += 8 - count_high(w & ~(w << 1) & HIGH);
    // Among the ASCII bytes, adding 0x80 - k sets a byte's high bit exactly when it is at
    // least k and carries into no other byte, so LF, VT, FF and CR have it set by the first
    // sum and not by the second.
    const std::uint64_t low = w & ~HIGH;
    std::uint64_t marks = ((low + (0x80 - 0x0A) * EACH) & ~(low + (0x80 - 0x0E) * EACH) & ~w & HIGH) |
                          zero_bytes(w ^ (0xC2 * EACH)) | zero_bytes(w ^ (0xE2 * EACH));
    // The words are read in memory order, so on a little-endian machine the lowest mark is the
    // first byte.
    for (; marks != 0; marks &= marks - 1) {
      const std::size_t at = std::endian::native == std::endian::little
                                 ? static_cast<std::size_t>(std::countr_zero(marks)) / 8
                                 : 7 - static_cast<std::size_t>(std::countl_zero(marks)) / 8;
      candidate(i + at);
    }
  }
  for (; i < n; ++i) {
    chars += (p[i] & 0xC0) != 0x80 ? 1 : 0;
    if (may_start_break(p[i])) candidate(i);
  }
  Summary s{.bytes = n, .chars = chars, .breaks = breaks, .feeds = feeds};
  if (n != 0) {
    s.starts_lf = p[0] == LF;
    s.ends_cr = p[n - 1] == CR;
  }
  return s;
}

std::size_t breaks_before(std::string_view chunk, std::size_t at) noexcept {
  std::size_t n = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (!may_start_break(static_cast<unsigned char>(chunk[i]))) continue;
    // Multi-byte breaks lie wholly before a character border; only a CR LF pair can be cut.
    std::size_t len = break_at(chunk, i);
    if (len != 0 && i + len <= at) ++n;
  }
  return n;
}

std::size_t after_break(std::string_view chunk, std::size_t n) noexcept {
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    if (!may_start_break(static_cast<unsigned char>(chunk[i]))) continue;
    std::size_t len = break_at(chunk, i);
    if (len != 0 && --n == 0) return i + len;
  }
  return chunk.size();
}

}  // namespace rope
