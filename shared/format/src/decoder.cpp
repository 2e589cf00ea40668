/*
 * Reads primitive values from a byte span by moving one cursor, `pos_`, forward. Reads check what
 * is left before touching the input and return an error instead of passing the end. A failed read
 * may already have moved the cursor, so decoding cannot simply resume after an error.
 */
#include "format/decoder.hpp"

#include "format/utf8.hpp"

#include <bit>

namespace format {

namespace {
// Deep enough for any record of this system; shallow enough for any thread's stack.
constexpr unsigned kMaxDepth = 128;
}  // namespace

tl::expected<std::uint8_t, Error> Decoder::u8() {
  if (pos_ == input_.size()) return tl::unexpected(Error::UnexpectedEnd);
  return input_[pos_++];
}

tl::expected<bool, Error> Decoder::boolean() {
  auto b = u8();
  if (!b) return tl::unexpected(b.error());
  if (*b > 1) return tl::unexpected(Error::InvalidBool);
  return *b == 1;
}

// Seven bits per byte, lowest group first, with the high bit meaning that more follow. For 16 bits
// at most (16 + 6) / 7 = 3 bytes are read, and the third has room for 2 bits: 0x03 fits, 0x04
// overflows. Padded forms such as 0x80 0x00 are accepted here.
tl::expected<std::uint64_t, Error> Decoder::varint(unsigned bits) {
  const unsigned max_bytes = (bits + 6) / 7;
  std::uint64_t value = 0;
  for (unsigned i = 0; i < max_bytes; ++i) {
    if (pos_ == input_.size()) return tl::unexpected(Error::UnexpectedEnd);
    const std::uint8_t b = input_[pos_++];
    const unsigned shift = 7 * i;
    const std::uint64_t group = b & 0x7F;
    // The last group may only fill the bits the width has left.
    if (shift + 7 > bits && (group >> (bits - shift)) != 0) return tl::unexpected(Error::VarintOverflow);
    value |= group << shift;
    if ((b & 0x80) == 0) return value;
  }
  return tl::unexpected(Error::VarintTooLong);
}

tl::expected<std::int64_t, Error> Decoder::zigzag(unsigned bits) {
  auto v = varint(bits);
  if (!v) return tl::unexpected(v.error());
  // Even values are halved and odd ones become negative: 2 gives 1, and 1 gives 0 xor all ones,
  // which is -1.
  return static_cast<std::int64_t>((*v >> 1) ^ (~(*v & 1) + 1));
}

tl::expected<float, Error> Decoder::f32() {
  auto b = raw(4);
  if (!b) return tl::unexpected(b.error());
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= std::uint32_t{(*b)[i]} << (8 * i);
  return std::bit_cast<float>(bits);
}

tl::expected<std::span<const std::uint8_t>, Error> Decoder::raw(std::size_t count) {
  // Compares with what remains instead of adding to `pos_`, so a huge count cannot wrap around.
  // The result is a view into the input, not a copy.
  if (count > remaining()) return tl::unexpected(Error::UnexpectedEnd);
  auto out = input_.subspan(pos_, count);
  pos_ += count;
  return out;
}

tl::expected<std::vector<std::uint8_t>, Error> Decoder::bytes() {
  auto n = varint();
  if (!n) return tl::unexpected(n.error());
  // Tested on the full 64 bits, before the cast and before any allocation. It also means `raw`
  // cannot fail below, which is why its result is used unchecked.
  if (*n > remaining()) return tl::unexpected(Error::UnexpectedEnd);
  auto b = raw(static_cast<std::size_t>(*n));
  return std::vector<std::uint8_t>(b->begin(), b->end());
}

tl::expected<std::string, Error> Decoder::text() {
  auto n = varint();
  if (!n) return tl::unexpected(n.error());
  if (*n > remaining()) return tl::unexpected(Error::UnexpectedEnd);
  auto b = raw(static_cast<std::size_t>(*n));
  std::string out(b->begin(), b->end());
  if (!is_utf8(out)) return tl::unexpected(Error::InvalidUtf8);
  return out;
}

tl::expected<void, Error> Decoder::enter() {
  // Bounds recursion on types that contain themselves, where the input decides how deep the
  // nesting goes.
  if (depth_ >= kMaxDepth) return tl::unexpected(Error::TooDeep);
  ++depth_;
  return {};
}

}  // namespace format
