/*
 * Checks errands, derives their id and turns them into bytes and back through the steps shared
 * with fabric grants. The id covers the body alone, so records that differ only in signature share
 * it.
 */
#include "format/recado.hpp"

#include "cuerpo_firmado.hpp"
#include "nombre_punteado.hpp"

namespace format::recado {

tl::expected<cable::Hash, ErrorRecado> CuerpoRecado::id() const {
  return cuerpo_firmado::id(*this, ErrorRecado{ErrorRecado::Codificacion{}});
}

// Stops at the first broken rule, so an unknown version hides a bad name. `casa.abrir` is a valid
// name, `abrir` is not.
tl::expected<void, ErrorRecado> CuerpoRecado::validar() const {
  if (version != kVersion) return tl::unexpected(ErrorRecado{ErrorRecado::VersionDesconocida{version}});
  if (limite == 0) return tl::unexpected(ErrorRecado{ErrorRecado::LimiteCero{}});
  if (!nombre_punteado(nombre)) return tl::unexpected(ErrorRecado{ErrorRecado::NombreMalFormado{}});
  return {};
}

tl::expected<Bytes, ErrorRecado> Recado::serializar() const {
  return cuerpo_firmado::encode_as(*this, ErrorRecado{ErrorRecado::Codificacion{}});
}

tl::expected<Recado, ErrorRecado> Recado::deserializar(std::span<const std::uint8_t> bytes) {
  return cuerpo_firmado::decode_validated<Recado>(bytes, ErrorRecado{ErrorRecado::Codificacion{}});
}

}  // namespace format::recado
