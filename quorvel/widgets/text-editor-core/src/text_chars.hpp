// Character helpers shared by the core's scanners (wrap breaks, the lexers).
#pragma once

#include <rope/utf8.hpp>

#include <string>
#include <string_view>

namespace quorvel_widget_text_editor_core::text_chars {

// The scalar values of valid UTF-8 text.
[[nodiscard]] inline std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!rope::utf8::is_continuation(text[i])) out.push_back(rope::utf8::decode_at(text, i));
  return out;
}

// Printable ASCII other than letters, digits and the blank.
[[nodiscard]] constexpr bool is_ascii_punctuation(char32_t c) noexcept {
  return c > 0x20 && c < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') &&
         !(c >= 'A' && c <= 'Z');
}

}  // namespace quorvel_widget_text_editor_core::text_chars
