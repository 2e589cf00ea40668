// Fabric grants: a signed statement that lets the holder of `titular` use every name that
// `patron` covers during the half-open window [desde, hasta).
//
// Names are dotted texts (namespace.member). A pattern is "*" (every name), a one-level
// namespace followed by ".*" (every member of it), or one exact name. All comparisons are on
// bytes: no case folding, no normalisation.
//
// This module carries no verification of its own: it neither signs nor checks `firma`. A
// caller must verify the signature over the body before trusting `permite`.
#pragma once

#include "format/cable.hpp"
#include "format/codec.hpp"

#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace format::concesion_tejido {

struct ErrorConcesion {
  struct VersionDesconocida {
    std::uint8_t version{0};
    bool operator==(const VersionDesconocida&) const = default;
  };
  struct VentanaVacia {
    bool operator==(const VentanaVacia&) const = default;
  };
  struct PatronMalFormado {
    bool operator==(const PatronMalFormado&) const = default;
  };
  struct Codificacion {
    bool operator==(const Codificacion&) const = default;
  };

  std::variant<VersionDesconocida, VentanaVacia, PatronMalFormado, Codificacion> tipo;

  bool operator==(const ErrorConcesion&) const = default;
};

// The signed body; its encoding is what the signature covers and what the id hashes.
struct CuerpoConcesion {
  static constexpr std::uint8_t kVersion = 1;

  std::uint8_t version{kVersion};
  std::array<std::uint8_t, 32> titular{};
  std::string patron;
  std::uint64_t desde{0};
  std::uint64_t hasta{0};
  std::array<std::uint8_t, 32> otorgante{};

  FORMAT_FIELDS(version, titular, patron, desde, hasta, otorgante)

  // The content hash of the body's encoding.
  [[nodiscard]] tl::expected<cable::Hash, ErrorConcesion> id() const;
  // Version 1, then a non-empty window, then a well-formed pattern; the first failure.
  [[nodiscard]] tl::expected<void, ErrorConcesion> validar() const;
  // `clave` is the holder's, `instante` is inside the window and the pattern covers `nombre`.
  // Looks neither at the version nor at any signature.
  [[nodiscard]] bool permite(const std::array<std::uint8_t, 32>& clave, std::string_view nombre,
                             std::uint64_t instante) const;

  bool operator==(const CuerpoConcesion&) const = default;
};

struct ConcesionTejido {
  CuerpoConcesion cuerpo;
  std::array<std::uint8_t, 64> firma{};

  FORMAT_FIELDS(cuerpo, firma)

  // The id of the body; the signature does not enter it.
  [[nodiscard]] tl::expected<cable::Hash, ErrorConcesion> id() const { return cuerpo.id(); }
  // The body's encoding followed by the 64 signature bytes.
  [[nodiscard]] tl::expected<Bytes, ErrorConcesion> serializar() const;
  // Decodes its canonical bytes only (`Codificacion` on failure, also for a longer form of the
  // same record), then applies `validar`; bytes after it are ignored.
  [[nodiscard]] static tl::expected<ConcesionTejido, ErrorConcesion> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const ConcesionTejido&) const = default;
};

// Whether `patron` covers `nombre`; the pattern need not be well formed.
[[nodiscard]] bool patron_cubre(std::string_view patron, std::string_view nombre);
[[nodiscard]] bool patron_bien_formado(std::string_view patron);

}  // namespace format::concesion_tejido
