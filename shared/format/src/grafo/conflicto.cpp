/*
 * Holds a conflict as added and subtracted terms, encodes it, and wraps it as a content object.
 * The `impar` rule is enforced on values read from bytes and on those made into objects, but
 * `serializar` by itself does not test it.
 */
#include "format/grafo/conflicto.hpp"

namespace format::grafo {

namespace {

constexpr Fallo kImpar = "conflicto :: invariante impar violado";

}  // namespace

ValorConflictuado ValorConflictuado::de_tres(std::optional<TerminoConflicto> base, std::optional<TerminoConflicto> a,
                                             std::optional<TerminoConflicto> b) {
  // A missing term still takes its slot, so the sizes are 2 and 1 even without a base.
  return ValorConflictuado{.version = kVersion, .sumas = {a, b}, .restas = {base}};
}

tl::expected<Bytes, Fallo> ValorConflictuado::serializar() const {
  return encode_or(*this, "conflicto :: serializacion fallida");
}

tl::expected<ValorConflictuado, Fallo> ValorConflictuado::deserializar(std::span<const std::uint8_t> bytes) {
  auto v = decode_or<ValorConflictuado>(bytes, "conflicto :: deserializacion fallida");
  if (!v) return v;
  if (v->version != kVersion) return tl::unexpected(Fallo{"conflicto :: version de format desconocida"});
  if (!v->impar()) return tl::unexpected(kImpar);
  return v;
}

tl::expected<tipos::Objeto, Fallo> objeto_conflicto(const ValorConflictuado& valor) {
  if (!valor.impar()) return tl::unexpected(kImpar);
  tipos::Objeto o;
  for (const auto* terms : {&valor.sumas, &valor.restas}) {
    for (const auto& t : *terms) {
      // Empty slots give no link: with sums {a, none} and subtracted {base}, the links are a, then
      // base.
      if (t) o.enlaces.push_back(t->objeto);
    }
  }
  auto datos = valor.serializar();
  if (!datos) return tl::unexpected(datos.error());
  o.datos = std::move(*datos);
  return o;
}

}  // namespace format::grafo
