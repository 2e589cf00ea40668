/*
 * Builds the byte message of an agent grant, encodes and decodes the grant, and answers which
 * permission bits it gives a name at an instant. The message builder and `serializar` both refuse
 * texts that fail `cabe`, while `deserializar` accepts only the canonical encoding. `concede`
 * works from the stored fields alone.
 */
#include "format/agente.hpp"

#include "concesion_mensaje.hpp"

namespace format::agente {

namespace {

constexpr std::uint32_t kBitsConcedibles = 0x1FF;  // the nine low bits

}  // namespace

std::optional<std::vector<std::uint8_t>> mensaje_concesion_agente(std::string_view agente, std::uint32_t permisos,
                                                                  std::string_view etiqueta, std::uint64_t desde,
                                                                  std::optional<std::uint64_t> hasta) {
  using namespace concesion_mensaje;
  if (!cabe(agente) || !cabe(etiqueta)) return std::nullopt;
  std::vector<std::uint8_t> m;
  // 50 is the fixed part with `hasta` present: 20 tag bytes, 1 version, two 4-byte lengths, 4 for
  // `permisos`, 8 for `desde` and 9 for `hasta`.
  m.reserve(50 + agente.size() + etiqueta.size());
  fixed::put_text(m, "velmoran-agent-grant");
  m.push_back(0x01);
  put_text32(m, agente);
  fixed::put_le(m, permisos, 4);
  put_text32(m, etiqueta);
  fixed::put_le(m, desde, 8);
  put_hasta(m, hasta);
  return m;
}

std::optional<std::vector<std::uint8_t>> ConcesionAgente::mensaje() const {
  return mensaje_concesion_agente(agente, permisos, etiqueta, desde, hasta);
}

std::uint32_t ConcesionAgente::concede(std::string_view nombre, std::uint64_t instante) const {
  if (instante < desde) return 0;
  // The window is half-open: with `desde` 10 and `hasta` 20, instant 10 passes and 20 does not.
  if (hasta && instante >= *hasta) return 0;
  if (agente == "*" || agente == nombre) return permisos & kBitsConcedibles;
  return 0;
}

tl::expected<Bytes, Fallo> ConcesionAgente::serializar() const {
  constexpr Fallo kFallo = "concesion_agente :: serializacion fallida";
  if (!concesion_mensaje::cabe(agente) || !concesion_mensaje::cabe(etiqueta)) return tl::unexpected(kFallo);
  return encode_or(*this, kFallo);
}

tl::expected<ConcesionAgente, Fallo> ConcesionAgente::deserializar(std::span<const std::uint8_t> bytes) {
  return decode_canonical_or<ConcesionAgente>(bytes, "concesion_agente :: deserializacion fallida");
}

}  // namespace format::agente
