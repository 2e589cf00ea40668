// Encoding and decoding a stored record with one fixed failure text per direction, as the
// record modules report them ("arbol :: deserializacion fallida"). The texts are static.
#pragma once

#include "format/codec.hpp"

#include <tl/expected.hpp>

#include <span>
#include <string_view>

namespace format {

// A fixed failure text of a record module: "<record> :: <what failed>".
using Fallo = std::string_view;

template <typename T>
[[nodiscard]] tl::expected<Bytes, Fallo> encode_or(const T& value, Fallo failure) {
  auto bytes = encode(value);
  if (!bytes) return tl::unexpected(failure);
  return std::move(*bytes);
}

// One record from the front of `bytes` (the rest ignored), or `failure`.
template <typename T>
[[nodiscard]] tl::expected<T, Fallo> decode_or(std::span<const std::uint8_t> bytes, Fallo failure) {
  auto value = decode<T>(bytes);
  if (!value) return tl::unexpected(failure);
  return std::move(*value);
}

// The same for a signed record, which is read only from its canonical bytes.
template <typename T>
[[nodiscard]] tl::expected<T, Fallo> decode_canonical_or(std::span<const std::uint8_t> bytes, Fallo failure) {
  auto value = decode_canonical<T>(bytes);
  if (!value) return tl::unexpected(failure);
  return std::move(*value);
}

}  // namespace format
