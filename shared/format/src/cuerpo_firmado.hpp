// The shared steps of records made of a signed body and its signature (fabric grants,
// errands): the id is the content hash of the body's encoding, and decoding validates the
// body before a record is returned. `E` is the module's error, `fallo` its encoding failure.
#pragma once

#include "format/cable.hpp"
#include "format/codec.hpp"

#include <tl/expected.hpp>

#include <span>

namespace format::cuerpo_firmado {

template <typename T, typename E>
[[nodiscard]] tl::expected<Bytes, E> encode_as(const T& value, const E& fallo) {
  auto bytes = encode(value);
  if (!bytes) return tl::unexpected(fallo);
  return std::move(*bytes);
}

template <typename Cuerpo, typename E>
[[nodiscard]] tl::expected<cable::Hash, E> id(const Cuerpo& cuerpo, const E& fallo) {
  return encode_as(cuerpo, fallo).map([](const Bytes& b) { return cable::hash(b); });
}

// Decodes the record from its canonical bytes only (`fallo` on failure, also for a longer
// form of the same record, which would share its id), then runs its body's `validar`.
template <typename Registro, typename E>
[[nodiscard]] tl::expected<Registro, E> decode_validated(std::span<const std::uint8_t> bytes, const E& fallo) {
  auto r = decode_canonical<Registro>(bytes);
  if (!r) return tl::unexpected(fallo);
  if (auto ok = r->cuerpo.validar(); !ok) return tl::unexpected(ok.error());
  return std::move(*r);
}

}  // namespace format::cuerpo_firmado
