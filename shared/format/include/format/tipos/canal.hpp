// A named channel of signed roots (format version 1). Its name holds at most 64 bytes
// (UTF-8 bytes, not characters): longer names are refused when encoding and when decoding.
#pragma once

#include "format/codec.hpp"
#include "format/firma/raiz.hpp"
#include "format/registro.hpp"

#include <string>

namespace format::tipos {

struct Canal {
  static constexpr std::uint32_t kVersion = 1;
  static constexpr std::size_t kNombreMax = 64;

  std::uint32_t version{kVersion};
  std::string nombre;
  std::array<std::uint8_t, 32> autor{};
  std::vector<firma::RaizFirmada> raices;

  FORMAT_FIELDS(version, nombre, autor, raices)

  // "canal :: nombre demasiado largo" (checked first), else "canal :: serializacion fallida".
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "canal :: deserializacion fallida", then "canal :: version de format desconocida", then
  // "canal :: nombre excede el techo".
  [[nodiscard]] static tl::expected<Canal, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const Canal&) const = default;
};

}  // namespace format::tipos
