// Appends values in the compact binary encoding to a growing byte buffer.
//
// Writing never stops half-way: the one failure (a string that is not UTF-8) is remembered and
// reported by `finish`, so hand-written codecs can call the primitives in a row.
#pragma once

#include "format/error.hpp"

#include <tl/expected.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace format {

using Bytes = std::vector<std::uint8_t>;

class Encoder {
 public:
  void u8(std::uint8_t value);
  void boolean(bool value);
  // Unsigned LEB128: seven bits per byte, least significant group first.
  void varint(std::uint64_t value);
  // Signed values zigzag-mapped onto unsigned ones (0, -1, 1, -2, ... -> 0, 1, 2, 3, ...).
  void zigzag(std::int64_t value);
  void f32(float value);  // IEEE 754 bits, little-endian
  // Fixed-size bytes, no length.
  void raw(std::span<const std::uint8_t> bytes);
  // Varint length followed by the bytes.
  void bytes(std::span<const std::uint8_t> bytes);
  // Varint length followed by the UTF-8 bytes; anything else makes `finish` fail.
  void text(std::string_view text);
  // Marks the output as unusable (for hand-written codecs); the first error wins.
  void fail(Error error);

  [[nodiscard]] std::span<const std::uint8_t> view() const { return out_; }
  [[nodiscard]] tl::expected<Bytes, Error> finish() &&;

 private:
  Bytes out_;
  std::optional<Error> error_;
};

}  // namespace format
