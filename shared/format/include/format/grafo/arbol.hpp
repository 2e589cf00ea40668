// Tree objects of the content-addressed graph: named entries, each with a mode and the digest
// of the object it names (format version 1).
#pragma once

#include "format/codec.hpp"
#include "format/grafo/modo.hpp"
#include "format/registro.hpp"
#include "format/tipos/objeto.hpp"

#include <string>
#include <vector>

namespace format::grafo {

struct EntradaArbol {
  std::string nombre;
  ModoEntrada modo{ModoEntrada::Archivo};
  Digesto objeto{};

  FORMAT_FIELDS(nombre, modo, objeto)
  bool operator==(const EntradaArbol&) const = default;
};

struct Arbol {
  static constexpr std::uint32_t kVersion = 1;

  std::uint32_t version{kVersion};
  std::vector<EntradaArbol> entradas;

  FORMAT_FIELDS(version, entradas)

  // "arbol :: serializacion fallida"
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "arbol :: deserializacion fallida", then "arbol :: version de format desconocida". Entry
  // order and names are not checked.
  [[nodiscard]] static tl::expected<Arbol, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const Arbol&) const = default;
};

// The stored object of a tree: the entries sorted by the bytes of their names (stable, so
// equal names keep their order and are neither merged nor refused), encoded as a version-1
// tree, with one link per entry in that order. Fails with "arbol :: serializacion fallida".
[[nodiscard]] tl::expected<tipos::Objeto, Fallo> objeto_arbol(std::vector<EntradaArbol> entradas);

}  // namespace format::grafo
