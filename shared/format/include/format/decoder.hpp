// Reads values in the compact binary encoding from the front of a byte span.
//
// The decoder only borrows its input. Every read either consumes a whole value or returns an
// error; after an error the decoder's position is unspecified and it should be dropped.
#pragma once

#include "format/error.hpp"

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace format {

class Decoder {
 public:
  explicit Decoder(std::span<const std::uint8_t> input) : input_(input) {}

  [[nodiscard]] std::size_t remaining() const { return input_.size() - pos_; }
  [[nodiscard]] std::size_t consumed() const { return pos_; }

  [[nodiscard]] tl::expected<std::uint8_t, Error> u8();
  [[nodiscard]] tl::expected<bool, Error> boolean();
  // A varint for an unsigned value of `bits` (16, 32 or 64) bits: at most 3, 5 or 10 bytes.
  [[nodiscard]] tl::expected<std::uint64_t, Error> varint(unsigned bits = 64);
  [[nodiscard]] tl::expected<std::int64_t, Error> zigzag(unsigned bits = 64);
  [[nodiscard]] tl::expected<float, Error> f32();
  // The next `count` bytes, borrowed from the input.
  [[nodiscard]] tl::expected<std::span<const std::uint8_t>, Error> raw(std::size_t count);
  [[nodiscard]] tl::expected<std::vector<std::uint8_t>, Error> bytes();
  [[nodiscard]] tl::expected<std::string, Error> text();

  // Nesting guard for recursive types: `enter` fails once values nest too deeply.
  [[nodiscard]] tl::expected<void, Error> enter();
  void leave() { --depth_; }

 private:
  std::span<const std::uint8_t> input_;
  std::size_t pos_{0};
  unsigned depth_{0};
};

}  // namespace format
