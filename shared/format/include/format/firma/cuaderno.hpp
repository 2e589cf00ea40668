// A stored signed notebook: always 128 bytes, the three arrays back to back.
#pragma once

#include "format/codec.hpp"
#include "format/firma/concesion_capacidad.hpp"
#include "format/registro.hpp"

#include <span>

namespace format::firma {

struct CuadernoFirmado {
  std::array<std::uint8_t, 32> cuaderno{};
  Clave autor{};
  Firma firma{};

  FORMAT_FIELDS(cuaderno, autor, firma)

  // "cuaderno_firmado :: serializacion fallida"
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "cuaderno_firmado :: deserializacion fallida", also for bytes that are not canonical
  [[nodiscard]] static tl::expected<CuadernoFirmado, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const CuadernoFirmado&) const = default;
};

}  // namespace format::firma
