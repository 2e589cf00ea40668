// Byte forms of signed logs, fork proofs, witnesses and checkpoints, through mirror records
// that the compact encoding can write: an entry's signature travels as a length-prefixed byte
// string, a log as its author key followed by its entries.
//
//   entry       varint indice · 32 anterior · bytes datos · bytes firma
//   log         32 autor · varint count · entries
//   fork proof  32 autor · varint indice · 32 anterior · entry primera · entry segunda
//   witness     varint count · logs · varint count · epoch seals
//   checkpoint  32 autor · varint longitud · 32 cabeza
//
// Imports never verify signatures, chains or keys (that stays with the verification
// operations) and ignore bytes after the decoded form. A failed import leaves nothing behind.
#pragma once

#include "fork_proof/cable/error.hpp"
#include "fork_proof/entrada.hpp"
#include "fork_proof/fork.hpp"
#include "fork_proof/testigo.hpp"

#include <format/codec.hpp>
#include <format/tipos/sello_epoca.hpp>

#include <tl/expected.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace fork_proof::cable {

using Bytes = std::vector<std::uint8_t>;

struct EntradaMirror {
  std::uint64_t indice{0};
  Digest anterior{};
  Bytes datos;
  Bytes firma;  // 64 bytes when it comes from a real entry

  FORMAT_FIELDS(indice, anterior, datos, firma)

  [[nodiscard]] static EntradaMirror de_entrada(const EntradaFirmada& entrada);
  // Fails unless `firma` is exactly 64 bytes long.
  [[nodiscard]] tl::expected<EntradaFirmada, ErrorCable> a_entrada() &&;

  bool operator==(const EntradaMirror&) const = default;
};

struct LogMirror {
  ClavePublica autor{};
  std::vector<EntradaMirror> entradas;

  FORMAT_FIELDS(autor, entradas)

  [[nodiscard]] static LogMirror de(const LogFirmado& log);
  // Converts the entries in order; the first that fails is the result.
  [[nodiscard]] tl::expected<LogFirmado, ErrorCable> a_log() &&;

  bool operator==(const LogMirror&) const = default;
};

struct PruebaMirror {
  ClavePublica autor{};
  std::uint64_t indice{0};
  Digest anterior{};
  EntradaMirror primera;
  EntradaMirror segunda;

  FORMAT_FIELDS(autor, indice, anterior, primera, segunda)
};

struct TestigoMirror {
  std::vector<LogMirror> logs;
  std::vector<format::tipos::SelloEpoca> sellos;

  FORMAT_FIELDS(logs, sellos)
};

[[nodiscard]] tl::expected<Bytes, ErrorCable> exportar_log(const LogFirmado& log);
[[nodiscard]] tl::expected<LogFirmado, ErrorCable> importar_log(std::span<const std::uint8_t> bytes);

[[nodiscard]] tl::expected<Bytes, ErrorCable> exportar_prueba(const ForkProof& prueba);
[[nodiscard]] tl::expected<ForkProof, ErrorCable> importar_prueba(std::span<const std::uint8_t> bytes);

// The stored logs and seals in ascending order of their author keys.
[[nodiscard]] tl::expected<Bytes, ErrorCable> exportar_testigo(const testigo::Testigo& testigo);
// Presents each log, then each seal, to an empty witness as newly observed, so logs that do
// not verify and seals that do not advance are dropped. Also reads the older form (logs
// only), but only when it takes up the whole input: a full export whose seal part is damaged
// fails with the full form's error rather than importing without its seals.
[[nodiscard]] tl::expected<testigo::Testigo, ErrorCable> importar_testigo(std::span<const std::uint8_t> bytes);

[[nodiscard]] tl::expected<Bytes, ErrorCable> checkpoint_a_bytes(const testigo::Checkpoint& checkpoint);
[[nodiscard]] tl::expected<testigo::Checkpoint, ErrorCable> checkpoint_desde_bytes(
    std::span<const std::uint8_t> bytes);

}  // namespace fork_proof::cable
