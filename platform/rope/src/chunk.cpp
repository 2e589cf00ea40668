#include "chunk.hpp"

#include "rope/utf8.hpp"

#include <algorithm>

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

Summary summarize(std::string_view chunk) noexcept {
  Summary s{.bytes = chunk.size(), .chars = utf8::count_chars(chunk)};
  s.breaks = breaks_before(chunk, chunk.size());
  s.feeds = static_cast<std::size_t>(std::count(chunk.begin(), chunk.end(), '\n'));
  if (!chunk.empty()) {
    s.starts_lf = static_cast<unsigned char>(chunk.front()) == LF;
    s.ends_cr = static_cast<unsigned char>(chunk.back()) == CR;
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
