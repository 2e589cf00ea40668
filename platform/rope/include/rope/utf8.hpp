// UTF-8 checks shared by everything that lets outside text into a rope.
//
// "Valid" is the strict form: no overlong encodings, no surrogates (U+D800..U+DFFF), nothing
// above U+10FFFF, no truncated sequences.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rope::utf8 {

[[nodiscard]] bool is_valid(std::string_view bytes) noexcept;

// `bytes` with every maximal invalid subsequence replaced by U+FFFD; valid input comes back
// unchanged.
[[nodiscard]] std::string to_valid(std::string_view bytes);

// Number of scalar values in valid UTF-8 text.
[[nodiscard]] std::size_t count_chars(std::string_view text) noexcept;

// Byte offset of the character `index` in valid UTF-8 text (the byte length when `index` is at
// or past the end).
[[nodiscard]] std::size_t byte_of_char(std::string_view text, std::size_t index) noexcept;

// Decodes the scalar value starting at byte `at` of valid UTF-8 text.
[[nodiscard]] char32_t decode_at(std::string_view text, std::size_t at) noexcept;

// Appends the UTF-8 encoding of a scalar value.
void append(std::string& out, char32_t c);

}  // namespace rope::utf8
