#include "unicode/white_space.hpp"

#include <cstddef>

namespace unicode {
namespace {

// Decodes the one-, two- or three-byte sequence at the start of `s`; White_Space has no
// character beyond U+FFFF. Returns the sequence's length when it encodes White_Space, else 0.
std::size_t white_space_at(std::string_view s) noexcept {
  if (s.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return is_white_space(b0) ? 1 : 0;
  if ((b0 & 0xE0) == 0xC0 && s.size() >= 2) {
    const auto b1 = static_cast<unsigned char>(s[1]);
    if ((b1 & 0xC0) != 0x80) return 0;
    const char32_t c = (char32_t(b0 & 0x1F) << 6) | (b1 & 0x3F);
    return c >= 0x80 && is_white_space(c) ? 2 : 0;
  }
  if ((b0 & 0xF0) == 0xE0 && s.size() >= 3) {
    const auto b1 = static_cast<unsigned char>(s[1]);
    const auto b2 = static_cast<unsigned char>(s[2]);
    if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
    const char32_t c = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | (b2 & 0x3F);
    return c >= 0x800 && is_white_space(c) ? 3 : 0;
  }
  return 0;
}

// The length of the White_Space character that ends `s`, or 0.
std::size_t white_space_before_end(std::string_view s) noexcept {
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    if (white_space_at(s.substr(s.size() - len)) == len) return len;
  }
  return 0;
}

}  // namespace

std::string_view trim_start(std::string_view text) noexcept {
  while (std::size_t n = white_space_at(text)) text.remove_prefix(n);
  return text;
}

std::string_view trim_end(std::string_view text) noexcept {
  while (std::size_t n = white_space_before_end(text)) text.remove_suffix(n);
  return text;
}

std::string_view trim(std::string_view text) noexcept { return trim_end(trim_start(text)); }

}  // namespace unicode
