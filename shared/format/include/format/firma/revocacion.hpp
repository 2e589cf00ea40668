// Stored key revocations with their signers, gathered in a versioned overlay. Decoding checks
// the encoding and the overlay's version only: no signature, signer, reason or stamp.
#pragma once

#include "format/codec.hpp"
#include "format/firma/concesion_capacidad.hpp"
#include "format/registro.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace format::firma {

// One signer of a revocation; always 96 bytes encoded.
struct FirmaRevocacion {
  Clave firmante{};
  Firma firma{};

  FORMAT_FIELDS(firmante, firma)
  bool operator==(const FirmaRevocacion&) const = default;
};

// Fields 1 to 4 are the values of `grafo::mensaje_revocacion_clave`, which writes the stamps
// as fixed 8-byte integers instead of varints.
struct RevocacionFirmada {
  Clave target{};
  std::uint8_t reason{0};
  std::uint64_t stamp{0};
  std::optional<std::uint64_t> optional_stamp;
  std::vector<FirmaRevocacion> firmas;

  FORMAT_FIELDS(target, reason, stamp, optional_stamp, firmas)
  bool operator==(const RevocacionFirmada&) const = default;
};

struct OverlayRevocacion {
  static constexpr std::uint32_t kVersion = 1;

  std::uint32_t version{kVersion};
  std::vector<RevocacionFirmada> revocaciones;

  FORMAT_FIELDS(version, revocaciones)

  // "overlay_revocacion :: serializacion fallida"
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "overlay_revocacion :: deserializacion fallida" (also for bytes that are not canonical), then
  // "overlay_revocacion :: version de format desconocida" for a version other than 1.
  [[nodiscard]] static tl::expected<OverlayRevocacion, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const OverlayRevocacion&) const = default;
};

}  // namespace format::firma
