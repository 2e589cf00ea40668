// A stored capability grant. This library stores and reads it; it neither signs nor
// verifies (its first two fields have the shapes of the inputs of `mensaje_capacidad`).
#pragma once

#include "format/codec.hpp"
#include "format/registro.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace format::firma {

using Clave = std::array<std::uint8_t, 32>;
using Firma = std::array<std::uint8_t, 64>;

struct ConcesionCapacidad {
  Clave titular{};
  std::uint32_t capacidades{0};
  Clave otorgante{};
  Firma firma{};

  FORMAT_FIELDS(titular, capacidades, otorgante, firma)

  // "concesion_capacidad :: serializacion fallida"
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "concesion_capacidad :: deserializacion fallida", also for bytes that are not canonical
  [[nodiscard]] static tl::expected<ConcesionCapacidad, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const ConcesionCapacidad&) const = default;
};

}  // namespace format::firma
