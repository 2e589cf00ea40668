/*
 * Turns objects, superblocks, manifests, configurations and channels into bytes and back. Objects,
 * superblocks and signed manifests are only decoded, while manifests, configurations and channels
 * go through `decode_versioned` and are refused when their version differs. A channel also has a
 * limit on its name, applied in both directions. Failures come back as a `Fallo` with a fixed
 * text.
 */
#include "format/tipos/canal.hpp"
#include "format/tipos/configuracion.hpp"
#include "format/tipos/manifiesto.hpp"
#include "format/tipos/objeto.hpp"
#include "format/tipos/super_bloque.hpp"

namespace format::tipos {

namespace {

// The decode runs whole first; only then is the version tested.
template <typename T>
tl::expected<T, Fallo> decode_versioned(std::span<const std::uint8_t> bytes, Fallo decoding, Fallo version) {
  // Two texts let a caller tell bytes that do not decode from a record of another version. A
  // record whose other version also changed the layout may already fail here and so report
  // `decoding`.
  auto v = decode_or<T>(bytes, decoding);
  if (v && v->version != T::kVersion) return tl::unexpected(version);
  return v;
}

}  // namespace

tl::expected<Bytes, Fallo> Objeto::serializar() const { return encode_or(*this, "objeto :: serializacion fallida"); }

tl::expected<Objeto, Fallo> Objeto::deserializar(std::span<const std::uint8_t> bytes) {
  return decode_or<Objeto>(bytes, "objeto :: deserializacion fallida");
}

tl::expected<Bytes, Fallo> SuperBloque::serializar() const {
  return encode_or(*this, "superbloque :: serializacion fallida");
}

tl::expected<SuperBloque, Fallo> SuperBloque::deserializar(std::span<const std::uint8_t> bytes) {
  return decode_or<SuperBloque>(bytes, "superbloque :: deserializacion fallida");
}

tl::expected<Bytes, Fallo> Manifiesto::serializar() const {
  return encode_or(*this, "manifiesto :: serializacion fallida");
}

tl::expected<Manifiesto, Fallo> Manifiesto::deserializar(std::span<const std::uint8_t> bytes) {
  return decode_versioned<Manifiesto>(bytes, "manifiesto :: deserializacion fallida",
                                      "manifiesto :: version de format desconocida");
}

tl::expected<Bytes, Fallo> ManifiestoFirmado::serializar() const {
  return encode_or(*this, "manifiesto_firmado :: serializacion fallida");
}

// Yields the record as decoded; no signature is verified in this step.
tl::expected<ManifiestoFirmado, Fallo> ManifiestoFirmado::deserializar(std::span<const std::uint8_t> bytes) {
  return decode_or<ManifiestoFirmado>(bytes, "manifiesto_firmado :: deserializacion fallida");
}

tl::expected<Bytes, Fallo> Configuracion::serializar() const {
  return encode_or(*this, "configuracion :: serializacion fallida");
}

tl::expected<Configuracion, Fallo> Configuracion::deserializar(std::span<const std::uint8_t> bytes) {
  return decode_versioned<Configuracion>(bytes, "configuracion :: deserializacion fallida",
                                         "configuracion :: version de format desconocida");
}

tl::expected<Bytes, Fallo> Canal::serializar() const {
  // The limit counts bytes, not characters, so `ñ` in UTF-8 uses two. A name of exactly
  // `kNombreMax` bytes passes.
  if (nombre.size() > kNombreMax) return tl::unexpected(Fallo{"canal :: nombre demasiado largo"});
  return encode_or(*this, "canal :: serializacion fallida");
}

tl::expected<Canal, Fallo> Canal::deserializar(std::span<const std::uint8_t> bytes) {
  auto c = decode_versioned<Canal>(bytes, "canal :: deserializacion fallida", "canal :: version de format desconocida");
  // Repeated on reading because the bytes may come from a writer without this limit. Otherwise a
  // channel could be read that `serializar` then refuses to write back.
  if (c && c->nombre.size() > kNombreMax) return tl::unexpected(Fallo{"canal :: nombre excede el techo"});
  return c;
}

}  // namespace format::tipos
