// The object envelope of the platform's store: an encoded record and the digests of the
// objects it refers to, so a store can write it and follow its references.
#pragma once

#include "format/codec.hpp"
#include "format/registro.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace format::tipos {

using Digesto = std::array<std::uint8_t, 32>;

struct Objeto {
  std::vector<std::uint8_t> datos;
  std::vector<Digesto> enlaces;

  FORMAT_FIELDS(datos, enlaces)

  // "objeto :: serializacion fallida"
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "objeto :: deserializacion fallida"
  [[nodiscard]] static tl::expected<Objeto, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const Objeto&) const = default;
};

}  // namespace format::tipos
