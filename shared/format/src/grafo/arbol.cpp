/*
 * Encodes trees and wraps them as content objects, with the encoded tree as data and one link per
 * entry. Sorting by name first makes the object independent of the caller's order when names are
 * distinct.
 */
#include "format/grafo/arbol.hpp"

#include <algorithm>

namespace format::grafo {

tl::expected<Bytes, Fallo> Arbol::serializar() const { return encode_or(*this, "arbol :: serializacion fallida"); }

tl::expected<Arbol, Fallo> Arbol::deserializar(std::span<const std::uint8_t> bytes) {
  auto a = decode_or<Arbol>(bytes, "arbol :: deserializacion fallida");
  if (a && a->version != kVersion) return tl::unexpected(Fallo{"arbol :: version de format desconocida"});
  return a;
}

// Equal names are not refused; the stable sort keeps their given order, which then shows in the
// result.
tl::expected<tipos::Objeto, Fallo> objeto_arbol(std::vector<EntradaArbol> entradas) {
  // std::string compares as unsigned bytes (char_traits<char>::lt), a proper prefix first.
  std::stable_sort(entradas.begin(), entradas.end(),
                   [](const EntradaArbol& a, const EntradaArbol& b) { return a.nombre < b.nombre; });
  tipos::Objeto o;
  o.enlaces.reserve(entradas.size());
  // Must run before the entries are moved into the tree below.
  for (const EntradaArbol& e : entradas) o.enlaces.push_back(e.objeto);
  auto datos = Arbol{.version = Arbol::kVersion, .entradas = std::move(entradas)}.serializar();
  if (!datos) return tl::unexpected(datos.error());
  o.datos = std::move(*datos);
  return o;
}

}  // namespace format::grafo
