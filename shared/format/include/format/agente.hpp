// Agent grants: permission bits for one named agent, or "*" for every agent, during a window
// from `desde` to `hasta` (open-ended when absent).
//
// This module carries no verification of its own: it neither signs nor checks `firma`. A
// caller must verify the signature over `mensaje()` before trusting `concede`.
//
// The signed message writes text lengths in 32 bits, so texts of 4 GiB or more are refused
// by the message builder and by `serializar`. The message covers the first five fields only:
// grants that differ in `otorgante` or `firma` alone sign the same bytes.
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

namespace format::agente {

struct ConcesionAgente {
  std::string agente;
  std::uint32_t permisos{0};
  std::string etiqueta;
  std::uint64_t desde{0};
  std::optional<std::uint64_t> hasta;
  std::array<std::uint8_t, 32> otorgante{};
  std::array<std::uint8_t, 64> firma{};

  FORMAT_FIELDS(agente, permisos, etiqueta, desde, hasta, otorgante, firma)

  // "concesion_agente :: serializacion fallida", also for a text of 4 GiB or more.
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "concesion_agente :: deserializacion fallida"; checks only the encoding, which must be the
  // canonical one (no varint longer than needed).
  [[nodiscard]] static tl::expected<ConcesionAgente, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  // The nine low permission bits when `instante` is in the window and `agente` is "*" or
  // `nombre` exactly; else 0.
  [[nodiscard]] std::uint32_t concede(std::string_view nombre, std::uint64_t instante) const;
  // `mensaje_concesion_agente` of the first five fields.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> mensaje() const;

  bool operator==(const ConcesionAgente&) const = default;
};

// "velmoran-agent-grant" · 01 · u32 A · agente · u32 permisos · u32 B · etiqueta · u64 desde
// · 0, or 1 and u64 hasta (little-endian): 42 + A + B bytes, 50 + A + B with `hasta`. None
// when a text is 4 GiB or more.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> mensaje_concesion_agente(std::string_view agente,
                                                                                std::uint32_t permisos,
                                                                                std::string_view etiqueta,
                                                                                std::uint64_t desde,
                                                                                std::optional<std::uint64_t> hasta);

}  // namespace format::agente
