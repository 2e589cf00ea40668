// Messages of the platform's assistant channel, in the compact encoding (variant number as a
// varint, then the fields in order).
#pragma once

#include "format/codec.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace format::cable {

struct Contexto {
  std::vector<std::string> lista;
  std::optional<std::array<std::uint8_t, 32>> ref_a;
  std::optional<std::array<std::uint8_t, 32>> ref_b;

  FORMAT_FIELDS(lista, ref_a, ref_b)
  bool operator==(const Contexto&) const = default;
};

namespace accion {
struct LanzarApp {
  std::uint32_t app{0};
  FORMAT_FIELDS(app)
  bool operator==(const LanzarApp&) const = default;
};
struct InstalarApp {
  std::array<std::uint8_t, 32> paquete{};
  FORMAT_FIELDS(paquete)
  bool operator==(const InstalarApp&) const = default;
};
struct CambiarConfiguracion {
  std::array<std::uint8_t, 32> configuracion{};
  FORMAT_FIELDS(configuracion)
  bool operator==(const CambiarConfiguracion&) const = default;
};
struct Notar {
  std::string texto;
  FORMAT_FIELDS(texto)
  bool operator==(const Notar&) const = default;
};
}  // namespace accion

using AccionPropuesta = std::variant<accion::LanzarApp, accion::InstalarApp, accion::CambiarConfiguracion, accion::Notar>;

namespace asistente {
struct Consulta {
  std::uint64_t id{0};
  std::string texto;
  Contexto contexto;
  FORMAT_FIELDS(id, texto, contexto)
  bool operator==(const Consulta&) const = default;
};
struct Propuesta {
  std::uint64_t id{0};
  AccionPropuesta accion;
  std::string texto;
  float valor{0};
  FORMAT_FIELDS(id, accion, texto, valor)
  bool operator==(const Propuesta&) const = default;
};
struct Error {
  std::uint64_t id{0};
  std::string texto;
  FORMAT_FIELDS(id, texto)
  bool operator==(const Error&) const = default;
};
}  // namespace asistente

struct MensajeAsistente {
  std::variant<asistente::Consulta, asistente::Propuesta, asistente::Error> cuerpo;

  FORMAT_FIELDS(cuerpo)

  // Fails only for a text that is not UTF-8.
  [[nodiscard]] tl::expected<Bytes, ::format::Error> serializar() const;
  // Bytes after a complete message are ignored.
  [[nodiscard]] static tl::expected<MensajeAsistente, ::format::Error> deserializar(std::span<const std::uint8_t> bytes);

  bool operator==(const MensajeAsistente&) const = default;
};

}  // namespace format::cable
