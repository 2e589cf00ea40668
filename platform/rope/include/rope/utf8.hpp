// The rope's names for the UTF-8 checks of platform/unicode, which holds the one decoder.
#pragma once

#include <unicode/utf8.hpp>

namespace rope::utf8 {

using unicode::utf8::append;
using unicode::utf8::byte_of_char;
using unicode::utf8::char_start;
using unicode::utf8::count_chars;
using unicode::utf8::is_boundary;
using unicode::utf8::is_continuation;
using unicode::utf8::is_valid;
using unicode::utf8::to_valid;

// The scalar value starting at byte `at` of valid text.
[[nodiscard]] inline char32_t decode_at(std::string_view text, std::size_t at) noexcept {
  return unicode::utf8::decode(text, at).cp;
}

}  // namespace rope::utf8
