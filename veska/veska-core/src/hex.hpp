// Lower-case hexadecimal text of bytes and back, shared by the identity and header code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veska_core::detail {

inline std::string a_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char D[] = "0123456789abcdef";
  std::string s;
  s.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    s += D[b >> 4];
    s += D[b & 15];
  }
  return s;
}

inline int digito_hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two digits per byte, either case; none for an odd length or any other character.
inline std::optional<std::vector<std::uint8_t>> de_hex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = digito_hex(text[i]);
    const int lo = digito_hex(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(std::uint8_t(hi << 4 | lo));
  }
  return out;
}

}  // namespace veska_core::detail
