// The one UTF-8 decoder and validator of the tree.
//
// "Valid" is the strict form of the Unicode standard (table 3-7): no overlong encodings, no
// surrogates (U+D800..U+DFFF), nothing above U+10FFFF, no truncated sequences. Where invalid
// bytes are met, each maximal invalid subpart counts as one U+FFFD, as the standard recommends.
// Nothing here allocates except `to_valid` and `append`.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace unicode::utf8 {

inline constexpr char32_t REPLACEMENT = 0xFFFD;

struct Decoded {
  char32_t cp { REPLACEMENT };  // U+FFFD when the bytes are not valid
  std::size_t len { 1 };        // bytes taken: the sequence, or its maximal invalid subpart
  bool valid { true };
};

// The character that starts at byte `at` (< text.size()) of any text.
[[nodiscard]] Decoded decode(std::string_view text, std::size_t at) noexcept;

[[nodiscard]] bool is_valid(std::string_view bytes) noexcept;

// `bytes` with every maximal invalid subpart replaced by U+FFFD; valid input comes back
// unchanged.
[[nodiscard]] std::string to_valid(std::string_view bytes);

// The number of scalar values in valid text.
[[nodiscard]] std::size_t count_chars(std::string_view text) noexcept;

// The byte offset of character `index` in valid text (the byte length when `index` is at or past
// the end).
[[nodiscard]] std::size_t byte_of_char(std::string_view text, std::size_t index) noexcept;

// True for a byte that continues a sequence (10xxxxxx).
[[nodiscard]] constexpr bool is_continuation(char byte) noexcept {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// True where a character of valid text starts, and at the end; false past the end.
[[nodiscard]] constexpr bool is_boundary(std::string_view text, std::size_t at) noexcept {
  return at == text.size() || (at < text.size() && !is_continuation(text[at]));
}

// The start of the character of valid text that holds byte `at`: `at` itself at a boundary,
// the end for any `at` at or past it.
[[nodiscard]] constexpr std::size_t char_start(std::string_view text, std::size_t at) noexcept {
  if (at >= text.size()) return text.size();
  while (at > 0 && is_continuation(text[at])) --at;
  return at;
}

// Appends the encoding of a scalar value (a surrogate or a value past U+10FFFF appends U+FFFD).
void append(std::string& out, char32_t c);

}  // namespace unicode::utf8
