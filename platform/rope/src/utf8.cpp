/*
 * Checks, repairs, measures and converts UTF-8 text. Validation and repair both advance by the
 * lengths `scan` reports, so they agree on what is malformed. Counting, lookup and decoding do no
 * validation and rely on well-formed input.
 */
#include "rope/utf8.hpp"

#include <cstdint>

namespace rope::utf8 {
namespace {

struct Scan {
  std::size_t len{1};  // bytes of the sequence, or of the maximal invalid subpart
  bool valid{true};
};

// Follows the well-formed byte ranges of the Unicode standard (table 3-7): the first byte fixes
// the length and the range allowed for the second byte; later bytes are plain continuations.
Scan scan(std::string_view s, std::size_t at) noexcept {
  auto byte = [&](std::size_t i) -> unsigned {
    // Past the end this yields 0x100, above any byte, so a cut-off sequence fails the range test
    // below like a wrong byte.
    return at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0x100u;
  };
  unsigned b0 = byte(0);
  if (b0 < 0x80) return {};
  std::size_t need = 0;
  unsigned lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 == 0xE0) {
    // A lower second byte would be an overlong form of a value below U+0800.
    need = 2, lo = 0xA0;
  } else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) {
    need = 2;
  } else if (b0 == 0xED) {
    // A higher second byte would encode a surrogate, U+D800 to U+DFFF.
    need = 2, hi = 0x9F;
  } else if (b0 == 0xF0) {
    need = 3, lo = 0x90;
  } else if (b0 >= 0xF1 && b0 <= 0xF3) {
    need = 3;
  } else if (b0 == 0xF4) {
    // A higher second byte would pass U+10FFFF.
    need = 3, hi = 0x8F;
  } else {
    return {.len = 1, .valid = false};
  }
  for (std::size_t k = 1; k <= need; ++k) {
    unsigned b = byte(k);
    // The offending byte is left out of `len`, as it may start the next character: E2 82 41 gives
    // 2, and 41 is then read as "A".
    if (b < lo || b > hi) return {.len = k, .valid = false};
    lo = 0x80, hi = 0xBF;
  }
  return {.len = need + 1, .valid = true};
}

}  // namespace

bool is_valid(std::string_view bytes) noexcept {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Runs of ASCII are the common case.
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    Scan sc = scan(bytes, i);
    if (!sc.valid) return false;
    i += sc.len;
  }
  return true;
}

std::string to_valid(std::string_view bytes) {
  if (is_valid(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    Scan sc = scan(bytes, i);
    if (sc.valid) {
      out.append(bytes.substr(i, sc.len));
    } else {
      // One U+FFFD per invalid subpart: ED A0 80 gives three, since A0 cannot follow ED and
      // neither A0 nor 80 can start a sequence.
      out.append("\xEF\xBF\xBD");
    }
    i += sc.len;
  }
  return out;
}

std::size_t count_chars(std::string_view text) noexcept {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Counts down over lead bytes; an index at or past the character count gives the text's size.
std::size_t byte_of_char(std::string_view text, std::size_t index) noexcept {
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (index == 0) return i;
      --index;
    }
  }
  return text.size();
}

// `at` must be the first byte of a complete sequence, as nothing here checks bounds. C3 A9 gives
// (3 << 6) | 0x29 = U+00E9.
char32_t decode_at(std::string_view text, std::size_t at) noexcept {
  auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + i])); };
  std::uint32_t b0 = b(0);
  if (b0 < 0x80) return b0;
  if (b0 < 0xE0) return ((b0 & 0x1F) << 6) | (b(1) & 0x3F);
  if (b0 < 0xF0) return ((b0 & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return ((b0 & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

// The output stays valid only if `c` is a scalar value. U+20AC becomes E2 82 AC.
void append(std::string& out, char32_t c) {
  auto push = [&](std::uint32_t v) { out.push_back(static_cast<char>(v)); };
  std::uint32_t v = c;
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

}  // namespace rope::utf8
