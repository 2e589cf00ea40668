// The application manifest (format version 7), its entries and its signed form. The library
// checks the version on decoding and nothing else; the fields are positions that the
// platform's application components define.
#pragma once

#include "format/codec.hpp"
#include "format/registro.hpp"
#include "format/tipos/objeto.hpp"

#include <optional>
#include <string>

namespace format::tipos {

// One application of a manifest; encoded only inside a `Manifiesto`.
struct EntradaApp {
  std::string nombre;
  Digesto objeto{};
  std::uint32_t valor1{0};
  std::uint32_t valor2{0};
  std::uint32_t valor3{0};
  std::uint32_t valor4{0};
  std::uint32_t valor5{0};
  std::uint32_t valor6{0};
  std::optional<Digesto> digesto1;
  std::uint32_t valor7{0};
  std::optional<Digesto> digesto2;

  FORMAT_FIELDS(nombre, objeto, valor1, valor2, valor3, valor4, valor5, valor6, digesto1, valor7, digesto2)
  bool operator==(const EntradaApp&) const = default;
};

struct Manifiesto {
  static constexpr std::uint32_t kVersion = 7;

  std::uint32_t version{kVersion};
  std::vector<EntradaApp> apps;
  std::optional<Digesto> digesto1;
  std::optional<Digesto> digesto2;
  std::optional<Digesto> digesto3;

  FORMAT_FIELDS(version, apps, digesto1, digesto2, digesto3)

  // Writes whatever `version` holds: "manifiesto :: serializacion fallida".
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "manifiesto :: deserializacion fallida", then "manifiesto :: version de format desconocida".
  [[nodiscard]] static tl::expected<Manifiesto, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const Manifiesto&) const = default;
};

// Always 128 bytes encoded.
struct ManifiestoFirmado {
  Digesto manifiesto{};
  std::array<std::uint8_t, 32> autor{};
  std::array<std::uint8_t, 64> firma{};

  FORMAT_FIELDS(manifiesto, autor, firma)

  // "manifiesto_firmado :: serializacion fallida"
  [[nodiscard]] tl::expected<Bytes, Fallo> serializar() const;
  // "manifiesto_firmado :: deserializacion fallida"
  [[nodiscard]] static tl::expected<ManifiestoFirmado, Fallo> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const ManifiestoFirmado&) const = default;
};

}  // namespace format::tipos
