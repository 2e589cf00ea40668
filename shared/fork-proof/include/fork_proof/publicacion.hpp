// The failure of publishing an epoch seal. This library has no publisher; publishers that
// build on it report their failures with this type.
#pragma once

#include <string>

namespace fork_proof::publicacion {

struct ErrorPublicacion {
  std::string texto;

  // "no se pudo publicar el sello: " followed by `texto`.
  [[nodiscard]] std::string mostrar() const;

  bool operator==(const ErrorPublicacion&) const = default;
};

}  // namespace fork_proof::publicacion
