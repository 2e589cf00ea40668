/*
 * Appends primitive values to one byte buffer, in the forms `Decoder` reads back. An error does
 * not stop later writes; it is held until `finish`, which then returns it in place of the bytes.
 */
#include "format/encoder.hpp"

#include "format/utf8.hpp"

#include <bit>

namespace format {

void Encoder::u8(std::uint8_t value) { out_.push_back(value); }

void Encoder::boolean(bool value) { out_.push_back(value ? 1 : 0); }

void Encoder::varint(std::uint64_t value) {
  while (value >= 0x80) {
    // The cast keeps the low byte with its continuation bit set: 300 becomes 0xAC, then 0x02. The
    // loop yields the shortest form.
    out_.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out_.push_back(static_cast<std::uint8_t>(value));
}

void Encoder::zigzag(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  // Small magnitudes of either sign stay short: -1 maps to 1, 1 to 2.
  varint((bits << 1) ^ (value < 0 ? ~std::uint64_t{0} : 0));
}

void Encoder::f32(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<std::uint8_t>(bits >> shift));
}

void Encoder::raw(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

void Encoder::bytes(std::span<const std::uint8_t> bytes) {
  varint(bytes.size());
  raw(bytes);
}

void Encoder::text(std::string_view text) {
  if (!is_utf8(text)) fail(Error::InvalidUtf8);
  varint(text.size());
  out_.insert(out_.end(), text.begin(), text.end());
}

void Encoder::fail(Error error) {
  // The first error wins, so the caller sees the original cause.
  if (!error_) error_ = error;
}

tl::expected<Bytes, Error> Encoder::finish() && {
  if (error_) return tl::unexpected(*error_);
  return std::move(out_);
}

}  // namespace format
