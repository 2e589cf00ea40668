/*
 * Builds the message of a unit grant and the grant's own encoding, two different byte forms of the
 * same fields. A unit name too long for a 32-bit length gives no message and makes `serializar`
 * fail.
 */
#include "format/unidad.hpp"

#include "concesion_mensaje.hpp"

namespace format::unidad {

std::optional<std::vector<std::uint8_t>> mensaje_concesion_unidad(std::string_view unidad, std::uint32_t permisos,
                                                                  std::uint64_t desde,
                                                                  std::optional<std::uint64_t> hasta) {
  using namespace concesion_mensaje;
  // Must precede `put_text32`, which has only four bytes for the length.
  if (!cabe(unidad)) return std::nullopt;
  std::vector<std::uint8_t> m;
  // 19 of tag, 1 of version, 4 of length, 4 of permissions, 8 of start, 1 of flag and 8 of
  // optional end make 45.
  m.reserve(45 + unidad.size());
  fixed::put_text(m, "velmoran-unit-grant");
  m.push_back(0x01);
  put_text32(m, unidad);
  fixed::put_le(m, permisos, 4);
  fixed::put_le(m, desde, 8);
  put_hasta(m, hasta);
  return m;
}

std::optional<std::vector<std::uint8_t>> ConcesionUnidad::mensaje() const {
  return mensaje_concesion_unidad(unidad, permisos, desde, hasta);
}

tl::expected<Bytes, Fallo> ConcesionUnidad::serializar() const {
  constexpr Fallo kFallo = "concesion_unidad :: serializacion fallida";
  // Keeps a grant that has no message from being encoded.
  if (!concesion_mensaje::cabe(unidad)) return tl::unexpected(kFallo);
  return encode_or(*this, kFallo);
}

tl::expected<ConcesionUnidad, Fallo> ConcesionUnidad::deserializar(std::span<const std::uint8_t> bytes) {
  return decode_canonical_or<ConcesionUnidad>(bytes, "concesion_unidad :: deserializacion fallida");
}

}  // namespace format::unidad
