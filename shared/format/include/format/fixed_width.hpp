// Fixed-width integers of hand-built signed messages and headers: little-endian in messages
// and payloads, big-endian in the framing headers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace format::fixed {

// Appends the low `width` bytes of `value`, least significant first.
inline void put_le(std::vector<std::uint8_t>& out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Writes the low `width` bytes of `value`, least significant first; returns the end.
inline std::uint8_t* put_le(std::uint8_t* out, std::uint64_t value, int width) {
  for (int i = 0; i < width; ++i) *out++ = static_cast<std::uint8_t>(value >> (8 * i));
  return out;
}

// Writes the low `width` bytes of `value`, most significant first; returns the end.
inline std::uint8_t* put_be(std::uint8_t* out, std::uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) *out++ = static_cast<std::uint8_t>(value >> (8 * i));
  return out;
}

// The value of the first `width` bytes of `bytes` (which must hold them).
inline std::uint64_t get_le(std::span<const std::uint8_t> bytes, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= std::uint64_t{bytes[static_cast<std::size_t>(i)]} << (8 * i);
  return v;
}

inline std::uint64_t get_be(std::span<const std::uint8_t> bytes, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = v << 8 | bytes[static_cast<std::size_t>(i)];
  return v;
}

// Appends raw bytes. (Grown by resize and copy: g++ 12 misreads vector::insert into a
// freshly reserved vector as an overflow.)
inline void put_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  const std::size_t at = out.size();
  out.resize(at + bytes.size());
  std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

inline void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  put_bytes(out, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

}  // namespace format::fixed
