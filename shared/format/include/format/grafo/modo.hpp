// The mode of a tree entry or a conflict term: five variants without payload, encoded as
// their index 0 to 4. The library attaches no behaviour to them.
#pragma once

#include "format/codec.hpp"

#include <cstdint>

namespace format::grafo {

enum class ModoEntrada : std::uint8_t {
  Archivo,
  Ejecutable,
  Directorio,
  Enlace,
  Submodulo,
};
FORMAT_ENUM(ModoEntrada, Submodulo)

using Digesto = std::array<std::uint8_t, 32>;

}  // namespace format::grafo
