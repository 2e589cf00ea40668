// Errands: a signed message from the key `origen` to a destination, carrying a dotted name
// (namespace.member), opaque payload bytes, a non-zero limit and two optional references.
//
// This module carries no verification of its own: it neither signs nor checks `firma`; a
// caller must verify the signature over the body before acting on an errand.
#pragma once

#include "format/cable.hpp"
#include "format/codec.hpp"

#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace format::recado {

struct ErrorRecado {
  struct VersionDesconocida {
    std::uint8_t version{0};
    bool operator==(const VersionDesconocida&) const = default;
  };
  struct LimiteCero {
    bool operator==(const LimiteCero&) const = default;
  };
  struct NombreMalFormado {
    bool operator==(const NombreMalFormado&) const = default;
  };
  struct Codificacion {
    bool operator==(const Codificacion&) const = default;
  };

  std::variant<VersionDesconocida, LimiteCero, NombreMalFormado, Codificacion> tipo;

  bool operator==(const ErrorRecado&) const = default;
};

namespace destino {
struct Clave {
  std::array<std::uint8_t, 32> clave{};
  FORMAT_FIELDS(clave)
  bool operator==(const Clave&) const = default;
};
struct Texto {
  std::string texto;
  FORMAT_FIELDS(texto)
  bool operator==(const Texto&) const = default;
};
struct Vacio {
  FORMAT_FIELDS()
  bool operator==(const Vacio&) const = default;
};
}  // namespace destino

// Encoded as its index (0 key, 1 text, 2 none) and then the payload.
using Destino = std::variant<destino::Clave, destino::Texto, destino::Vacio>;

struct CuerpoRecado {
  static constexpr std::uint8_t kVersion = 1;

  std::uint8_t version{kVersion};
  std::array<std::uint8_t, 32> origen{};
  Destino destino{destino::Vacio{}};
  std::string nombre;
  std::vector<std::uint8_t> datos;
  std::uint32_t limite{1};
  std::optional<std::array<std::uint8_t, 32>> referencia;
  std::optional<std::array<std::uint8_t, 32>> contexto;

  FORMAT_FIELDS(version, origen, destino, nombre, datos, limite, referencia, contexto)

  // The content hash of the body's encoding.
  [[nodiscard]] tl::expected<cable::Hash, ErrorRecado> id() const;
  // Version 1, then a non-zero limit, then a name whose first dot is neither its first nor
  // its last byte; the first failure.
  [[nodiscard]] tl::expected<void, ErrorRecado> validar() const;

  bool operator==(const CuerpoRecado&) const = default;
};

struct Recado {
  CuerpoRecado cuerpo;
  std::array<std::uint8_t, 64> firma{};

  FORMAT_FIELDS(cuerpo, firma)

  // The id of the body; the signature does not enter it.
  [[nodiscard]] tl::expected<cable::Hash, ErrorRecado> id() const { return cuerpo.id(); }
  [[nodiscard]] tl::expected<Bytes, ErrorRecado> serializar() const;
  // Decodes its canonical bytes only (`Codificacion` on failure, also for a longer form of the
  // same record), then applies `validar`; bytes after it are ignored.
  [[nodiscard]] static tl::expected<Recado, ErrorRecado> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const Recado&) const = default;
};

// Declared shapes of a queued errand and of its state; no code of this library encodes them.
namespace estado {
struct Pendiente {
  bool operator==(const Pendiente&) const = default;
};
struct Ejecutado {
  std::uint64_t instante{0};
  std::vector<std::uint8_t> resultado;
  bool operator==(const Ejecutado&) const = default;
};
}  // namespace estado

using Estado = std::variant<estado::Pendiente, estado::Ejecutado>;

struct RecadoEnCola {
  Recado recado;
  std::uint64_t recibido{0};
  Estado estado;
  bool operator==(const RecadoEnCola&) const = default;
};

}  // namespace format::recado
