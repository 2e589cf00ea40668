/*
 * Turns capability grants, signed notebooks and revocation overlays into bytes and back. All three
 * are read through the canonical decoder, and a failure comes back as a `Fallo` whose text names
 * the record and the step. Only the overlay has its version compared after decoding.
 */
#include "format/firma/concesion_capacidad.hpp"
#include "format/firma/cuaderno.hpp"
#include "format/firma/revocacion.hpp"

namespace format::firma {

tl::expected<Bytes, Fallo> ConcesionCapacidad::serializar() const {
  return encode_or(*this, "concesion_capacidad :: serializacion fallida");
}

tl::expected<ConcesionCapacidad, Fallo> ConcesionCapacidad::deserializar(std::span<const std::uint8_t> bytes) {
  return decode_canonical_or<ConcesionCapacidad>(bytes, "concesion_capacidad :: deserializacion fallida");
}

tl::expected<Bytes, Fallo> CuadernoFirmado::serializar() const {
  return encode_or(*this, "cuaderno_firmado :: serializacion fallida");
}

tl::expected<CuadernoFirmado, Fallo> CuadernoFirmado::deserializar(std::span<const std::uint8_t> bytes) {
  return decode_canonical_or<CuadernoFirmado>(bytes, "cuaderno_firmado :: deserializacion fallida");
}

tl::expected<Bytes, Fallo> OverlayRevocacion::serializar() const {
  return encode_or(*this, "overlay_revocacion :: serializacion fallida");
}

tl::expected<OverlayRevocacion, Fallo> OverlayRevocacion::deserializar(std::span<const std::uint8_t> bytes) {
  auto o = decode_canonical_or<OverlayRevocacion>(bytes, "overlay_revocacion :: deserializacion fallida");
  // `o &&` lets a decoding failure through with its own text and keeps the version from being read
  // on an empty result. Bytes that do not decode are therefore never reported as an unknown
  // version.
  if (o && o->version != kVersion) return tl::unexpected(Fallo{"overlay_revocacion :: version de format desconocida"});
  return o;
}

}  // namespace format::firma
