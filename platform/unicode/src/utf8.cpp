#include "unicode/utf8.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

namespace unicode::utf8 {

// The first byte fixes the length and the range allowed for the second byte; later bytes are
// plain continuations.
Decoded decode(std::string_view s, std::size_t at) noexcept {
  auto byte = [&](std::size_t i) -> std::uint32_t {
    return at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0x100u;
  };
  const std::uint32_t b0 = byte(0);
  if (b0 < 0x80) return { .cp = b0, .len = 1, .valid = true };
  std::size_t need = 0;
  std::uint32_t lo = 0x80, hi = 0xBF;
  std::uint32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // past U+10FFFF
  } else {
    return { .cp = REPLACEMENT, .len = 1, .valid = false };
  }
  for (std::size_t k = 1; k <= need; ++k) {
    const std::uint32_t b = byte(k);
    if (b < lo || b > hi) return { .cp = REPLACEMENT, .len = k, .valid = false };
    cp = cp << 6 | (b & 0x3F);
    lo = 0x80, hi = 0xBF;
  }
  return { .cp = cp, .len = need + 1, .valid = true };
}

bool is_valid(std::string_view bytes) noexcept {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Runs of ASCII are the common case.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const Decoded d = decode(bytes, i);
    if (!d.valid) return false;
    i += d.len;
  }
  return true;
}

std::string to_valid(std::string_view bytes) {
  if (is_valid(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Decoded d = decode(bytes, i);
    if (d.valid) {
      out.append(bytes.substr(i, d.len));
    } else {
      append(out, REPLACEMENT);
    }
    i += d.len;
  }
  return out;
}

// Eight bytes at a time: a continuation byte has its top bit set and the one below it clear, and
// each one found takes a character off the count. Long texts are counted whole (a row's length,
// every row of a text just opened), so this runs over megabytes.
std::size_t count_chars(std::string_view text) noexcept {
  constexpr std::uint64_t TOP_BITS = 0x8080808080808080ull;
  std::size_t n = text.size();
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, 8);
    // ASCII, the usual word, has no top bit set at all.
    if (const std::uint64_t top = w & TOP_BITS; top != 0) n -= static_cast<std::size_t>(std::popcount(top & ~(w << 1)));
  }
  for (; i < text.size(); ++i) n -= is_continuation(text[i]);
  return n;
}

std::size_t byte_of_char(std::string_view text, std::size_t index) noexcept {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_continuation(text[i])) {
      if (index == 0) return i;
      --index;
    }
  }
  return text.size();
}

void append(std::string& out, char32_t c) {
  auto push = [&](std::uint32_t v) { out.push_back(static_cast<char>(v)); };
  std::uint32_t v = c;
  if ((v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) v = REPLACEMENT;
  if (v < 0x80) {
    push(v);
  } else if (v < 0x800) {
    push(0xC0 | (v >> 6));
    push(0x80 | (v & 0x3F));
  } else if (v < 0x10000) {
    push(0xE0 | (v >> 12));
    push(0x80 | ((v >> 6) & 0x3F));
    push(0x80 | (v & 0x3F));
  } else {
    push(0xF0 | (v >> 18));
    push(0x80 | ((v >> 12) & 0x3F));
    push(0x80 | ((v >> 6) & 0x3F));
    push(0x80 | (v & 0x3F));
  }
}

}  // namespace unicode::utf8
