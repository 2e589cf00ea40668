// Byte forms of a bridge request and a bridge response; lengths are big-endian u16.
//
//   request   tipo (1) · len a · campo_a · len b · campo_b · cuerpo (the rest)
//   response  codigo u16 · len · texto · cuerpo (the rest)
//
// Readers return views into their input, which must outlive the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace format::cable {

struct SolicitudPuente {
  std::uint8_t tipo{0};  // 1 to 5 when read
  std::string_view campo_a;
  std::string_view campo_b;
  std::span<const std::uint8_t> cuerpo;
};

struct RespuestaPuente {
  std::uint16_t codigo{0};
  std::string_view texto;
  std::span<const std::uint8_t> cuerpo;
};

// The bytes written, or none when a text is longer than 65535 bytes or `out` is too short.
// The kind byte is written as given.
[[nodiscard]] std::optional<std::size_t> escribir_solicitud_puente(std::span<std::uint8_t> out,
                                                                   const SolicitudPuente& solicitud);
[[nodiscard]] std::optional<std::size_t> escribir_respuesta_puente(std::span<std::uint8_t> out,
                                                                   const RespuestaPuente& respuesta);

// None unless the kind is 1 to 5 and both texts fit and are UTF-8.
[[nodiscard]] std::optional<SolicitudPuente> leer_solicitud_puente(std::span<const std::uint8_t> bytes);
// None unless the text fits and is UTF-8.
[[nodiscard]] std::optional<RespuestaPuente> leer_respuesta_puente(std::span<const std::uint8_t> bytes);

}  // namespace format::cable
