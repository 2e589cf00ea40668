#include "unicode/white_space.hpp"

#include "unicode/utf8.hpp"

#include <cstddef>

namespace unicode {
namespace {

// The length of the White_Space character at the start of `s`, else 0 (also for bytes that are
// not valid UTF-8, which trimming leaves where they are).
std::size_t white_space_at(std::string_view s) noexcept {
  if (s.empty()) return 0;
  const utf8::Decoded d = utf8::decode(s, 0);
  return d.valid && is_white_space(d.cp) ? d.len : 0;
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
