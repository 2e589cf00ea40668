// The store's superblock. Only `sello` has a meaning in this library; the other fields are
// positions that the platform's storage components fill and read. Any mark and version decode.
#pragma once

#include "format/codec.hpp"
#include "format/registro.hpp"
#include "format/tipos/objeto.hpp"
#include "format/tipos/sello_epoca.hpp"

#include <optional>

namespace format::tipos {

struct SuperBloque {
  std::array<std::uint8_t, 8> marca{};
  std::uint32_t version{0};
  std::uint64_t valor1{0};
  std::uint64_t valor2{0};
  std::optional<Digesto> digesto1;
  std::optional<Digesto> digesto2;
  std::uint64_t valor3{0};
  std::uint64_t valor4{0};
  std::optional<SelloEpoca> sello;

  FORMAT_FIELDS(marca, version, valor1, valor2, digesto1, digesto2, valor3, valor4, sello)

  // "superbloque :: serializacion fallida"
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "superbloque :: deserializacion fallida"
  [[nodiscard]] static tl::expected<SuperBloque, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const SuperBloque&) const = default;
};

}  // namespace format::tipos
