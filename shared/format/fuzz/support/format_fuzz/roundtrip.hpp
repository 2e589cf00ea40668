// What every decoder fuzzer asks of what it decodes: a value a decoder accepts must encode,
// and its encoding must be accepted again as the same value. A breach aborts, which libFuzzer
// reports as a crash with the input that caused it.
#pragma once

#include <format/format.hpp>

#include <cstdint>
#include <cstdlib>
#include <span>

namespace format_fuzz {

inline void require(bool holds) {
  if (!holds) std::abort();
}

// Through the compact codec alone: the second encoding must be the first, byte for byte.
template <typename T>
void codec_roundtrip(std::span<const std::uint8_t> bytes) {
  auto value = format::decode<T>(bytes);
  if (!value) return;
  auto once = format::encode(*value);
  require(once.has_value());
  auto back = format::decode<T>(*once);
  require(back.has_value());
  auto twice = format::encode(*back);
  require(twice.has_value() && *twice == *once);
}

// Through a reader and its writer: what `read` accepts must `write`, be accepted again, and
// write the same bytes again. Bytes are compared, not values: a float field may hold a NaN,
// which equals nothing. The value read, when there was one, for the caller's further checks.
template <typename Read, typename Write>
auto pair_roundtrip(std::span<const std::uint8_t> bytes, Read read, Write write) {
  auto value = read(bytes);
  if (value) {
    auto written = write(*value);
    require(written.has_value());
    auto back = read(std::span<const std::uint8_t>(*written));
    require(back.has_value());
    auto again = write(*back);
    require(again.has_value() && *again == *written);
  }
  return value;
}

// Through a record's own pair, checks included.
template <typename T>
void record_roundtrip(std::span<const std::uint8_t> bytes) {
  (void)pair_roundtrip(
      bytes, [](std::span<const std::uint8_t> b) { return T::deserializar(b); },
      [](const T& value) { return value.serializar(); });
}

}  // namespace format_fuzz
