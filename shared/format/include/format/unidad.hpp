// Unit grants: permission bits for one named unit during a window. Like the agent grant, but
// without a second text and without a query.
//
// This module carries no verification of its own: it neither signs nor checks `firma`; a
// caller must verify the signature over `mensaje()` before trusting the grant. Unit names of
// 4 GiB or more are refused by the message builder and by `serializar`, as the message
// writes the length in 32 bits.
#pragma once

#include "format/codec.hpp"
#include "format/registro.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace format::unidad {

struct ConcesionUnidad {
  std::string unidad;
  std::uint32_t permisos{0};
  std::uint64_t desde{0};
  std::optional<std::uint64_t> hasta;
  std::array<std::uint8_t, 32> otorgante{};
  std::array<std::uint8_t, 64> firma{};

  FORMAT_FIELDS(unidad, permisos, desde, hasta, otorgante, firma)

  // "concesion_unidad :: serializacion fallida", also for a name of 4 GiB or more.
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "concesion_unidad :: deserializacion fallida"; checks only the encoding, which must be the
  // canonical one.
  [[nodiscard]] static tl::expected<ConcesionUnidad, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  // `mensaje_concesion_unidad` of the first four fields.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> mensaje() const;

  bool operator==(const ConcesionUnidad&) const = default;
};

// "velmoran-unit-grant" · 01 · u32 U · unidad · u32 permisos · u64 desde · 0, or 1 and
// u64 hasta (little-endian): 37 + U bytes, 45 + U with `hasta`. None when the name is 4 GiB
// or more.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> mensaje_concesion_unidad(std::string_view unidad,
                                                                                std::uint32_t permisos,
                                                                                std::uint64_t desde,
                                                                                std::optional<std::uint64_t> hasta);

}  // namespace format::unidad
