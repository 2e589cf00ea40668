// Requests to a witness service and its answers, as records of the compact encoding: the
// variant index as a varint, then the payload. The library defines no transport, framing or
// addressing; the caller moves the encoded bytes.
//
//   Peticion   0 Publicar (bytes: a log export)   1 Checkpoint (32: author)
//              2 Prueba (32: author)              3 PublicarSello (SelloEpoca)   4 Sello (32: author)
//   Respuesta  0 Veredicto (VeredictoWire)        1 Checkpoint (optional checkpoint)
//              2 Prueba (optional bytes: a fork-proof export)
//              3 VeredictoSello                   4 Sello (optional SelloEpoca)  5 Error (text)
#pragma once

#include "fork_proof/cable/error.hpp"
#include "fork_proof/entrada.hpp"
#include "fork_proof/testigo.hpp"

#include <format/codec.hpp>
#include <format/tipos/sello_epoca.hpp>

#include <tl/expected.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace fork_proof::cable {

// The verdict on a published log; the reason of an invalid log is not sent.
namespace veredicto_wire {
struct Nuevo {
  FORMAT_FIELDS()
  bool operator==(const Nuevo&) const = default;
};
struct SinNovedad {
  FORMAT_FIELDS()
  bool operator==(const SinNovedad&) const = default;
};
struct Extendido {
  std::uint64_t nuevas{0};
  FORMAT_FIELDS(nuevas)
  bool operator==(const Extendido&) const = default;
};
struct Fork {  // the server recorded the fork proof
  FORMAT_FIELDS()
  bool operator==(const Fork&) const = default;
};
struct Invalido {
  FORMAT_FIELDS()
  bool operator==(const Invalido&) const = default;
};
}  // namespace veredicto_wire

using VeredictoWire = std::variant<veredicto_wire::Nuevo, veredicto_wire::SinNovedad, veredicto_wire::Extendido,
                                   veredicto_wire::Fork, veredicto_wire::Invalido>;

namespace peticion {
struct Publicar {
  std::vector<std::uint8_t> log;  // a log export
  FORMAT_FIELDS(log)
  bool operator==(const Publicar&) const = default;
};
struct Checkpoint {
  ClavePublica autor{};
  FORMAT_FIELDS(autor)
  bool operator==(const Checkpoint&) const = default;
};
struct Prueba {
  ClavePublica autor{};
  FORMAT_FIELDS(autor)
  bool operator==(const Prueba&) const = default;
};
struct PublicarSello {
  format::tipos::SelloEpoca sello;
  FORMAT_FIELDS(sello)
  bool operator==(const PublicarSello&) const = default;
};
struct Sello {
  ClavePublica autor{};
  FORMAT_FIELDS(autor)
  bool operator==(const Sello&) const = default;
};
}  // namespace peticion

struct Peticion {
  std::variant<peticion::Publicar, peticion::Checkpoint, peticion::Prueba, peticion::PublicarSello,
               peticion::Sello>
      cuerpo;

  FORMAT_FIELDS(cuerpo)

  // `Publicar` with the log's export.
  [[nodiscard]] static tl::expected<Peticion, ErrorCable> publicar(const LogFirmado& log);
  [[nodiscard]] tl::expected<std::vector<std::uint8_t>, ErrorCable> a_bytes() const;
  // Bytes after the request are ignored. A `Publicar` whose log export is longer than
  // `max_log` bytes is refused from its length alone, before any of it is copied; a server
  // passes its own cap (`Servidor::kMaxLogExport`).
  [[nodiscard]] static tl::expected<Peticion, ErrorCable> desde_bytes(std::span<const std::uint8_t> bytes,
                                                                      std::size_t max_log);

  bool operator==(const Peticion&) const = default;
};

namespace respuesta {
struct Veredicto {
  VeredictoWire veredicto;
  FORMAT_FIELDS(veredicto)
  bool operator==(const Veredicto&) const = default;
};
struct Checkpoint {
  std::optional<testigo::Checkpoint> checkpoint;
  FORMAT_FIELDS(checkpoint)
  bool operator==(const Checkpoint&) const = default;
};
struct Prueba {
  std::optional<std::vector<std::uint8_t>> prueba;  // a fork-proof export
  FORMAT_FIELDS(prueba)
  bool operator==(const Prueba&) const = default;
};
struct VeredictoSello {
  testigo::VeredictoSello veredicto;
  FORMAT_FIELDS(veredicto)
  bool operator==(const VeredictoSello&) const = default;
};
struct Sello {
  std::optional<format::tipos::SelloEpoca> sello;
  FORMAT_FIELDS(sello)
  bool operator==(const Sello&) const = default;
};
struct Error {
  std::string texto;
  FORMAT_FIELDS(texto)
  bool operator==(const Error&) const = default;
};
}  // namespace respuesta

// An answer of this protocol (not the challenge header's response record).
struct Respuesta {
  std::variant<respuesta::Veredicto, respuesta::Checkpoint, respuesta::Prueba, respuesta::VeredictoSello,
               respuesta::Sello, respuesta::Error>
      cuerpo;

  FORMAT_FIELDS(cuerpo)

  [[nodiscard]] tl::expected<std::vector<std::uint8_t>, ErrorCable> a_bytes() const;
  // Bytes after the answer are ignored.
  [[nodiscard]] static tl::expected<Respuesta, ErrorCable> desde_bytes(std::span<const std::uint8_t> bytes);

  bool operator==(const Respuesta&) const = default;
};

}  // namespace fork_proof::cable
