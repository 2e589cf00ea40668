// Declared shapes of an author's seal and of a co-signature. No code of this library encodes
// or decodes them; their producers elsewhere in the platform give them meaning.
#pragma once

#include "format/firma/concesion_capacidad.hpp"

#include <cstdint>
#include <variant>

namespace format::firma {

namespace sello_autor {
struct Kinrel {
  Clave autor{};
  Firma firma{};
  bool operator==(const Kinrel&) const = default;
};
}  // namespace sello_autor

using SelloAutor = std::variant<sello_autor::Kinrel>;

struct CoFirma {
  Clave firmante{};
  Firma firma{};
  bool operator==(const CoFirma&) const = default;
};

}  // namespace format::firma
