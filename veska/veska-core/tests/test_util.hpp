/*
 * Turns hex and text literals into bytes for the tests. The hex helpers do not validate their
 * input, so they suit only well-formed literals.
 */
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// A trailing odd digit is dropped. Setting bit 0x20 folds upper case to lower, so F and f both
// give 15.
inline std::vector<std::uint8_t> from_hex(std::string_view h) {
  auto nib = [](char c) -> std::uint8_t {
    return std::uint8_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  };
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(std::uint8_t(nib(h[i]) << 4 | nib(h[i + 1])));
  return out;
}

// Short input leaves zeros at the end; bytes beyond N are ignored.
template <std::size_t N>
std::array<std::uint8_t, N> arr(std::string_view h) {
  std::array<std::uint8_t, N> a{};
  auto v = from_hex(h);
  for (std::size_t i = 0; i < N && i < v.size(); ++i) a[i] = v[i];
  return a;
}

// Returns a view, not a copy, so the text must outlive the span.
inline std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
