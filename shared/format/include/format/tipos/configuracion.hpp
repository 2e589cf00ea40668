// A small configuration record (format version 1).
#pragma once

#include "format/codec.hpp"
#include "format/registro.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace format::tipos {

struct Configuracion {
  static constexpr std::uint32_t kVersion = 1;

  std::uint32_t version{kVersion};
  std::uint16_t valor{0};
  std::array<std::uint8_t, 20> contenido{};

  FORMAT_FIELDS(version, valor, contenido)

  // Writes whatever `version` holds: "configuracion :: serializacion fallida".
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "configuracion :: deserializacion fallida", then "configuracion :: version de format desconocida".
  [[nodiscard]] static tl::expected<Configuracion, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const Configuracion&) const = default;
};

}  // namespace format::tipos
