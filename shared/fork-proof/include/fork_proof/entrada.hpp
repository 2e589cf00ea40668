// One signed entry of a hash-chained log, and the signed log itself.
//
// An entry's digest is BLAKE3 of its index (8 bytes little-endian), the previous digest and
// the payload, nothing else; its signature is Ed25519 over that digest. Plain values.
#pragma once

#include "fork_proof/tipos.hpp"

#include <tl/expected.hpp>

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>
#include <vector>

namespace fork_proof {

struct EntradaFirmada {
  std::uint64_t indice{0};
  Digest anterior{};
  std::vector<std::uint8_t> datos;
  Firma firma{};

  [[nodiscard]] static Digest resumen(std::uint64_t indice, const Digest& anterior,
                                      std::span<const std::uint8_t> datos);
  // The digest of this entry's own index, previous digest and payload.
  [[nodiscard]] Digest hash() const;
  // True when `autor` is a usable public key and `firma` a well-formed signature of the digest.
  [[nodiscard]] bool verificar_firma(const ClavePublica& autor) const;

  bool operator==(const EntradaFirmada&) const = default;
};

// Why a log fails verification.
enum class ErrorVerificacion : std::uint8_t {
  IndiceInesperado,  // an entry's index is not its position
  CadenaRota,        // an entry does not chain to the digest before it
  FirmaInvalida,     // the author key or an entry's signature does not verify
};

[[nodiscard]] std::string_view to_string(ErrorVerificacion error);
std::ostream& operator<<(std::ostream& out, ErrorVerificacion error);

struct LogFirmado {
  std::vector<EntradaFirmada> entradas;
  ClavePublica autor{};

  // Checks indices, the chain from `raiz` and every signature; stops at the first bad entry.
  [[nodiscard]] tl::expected<void, ErrorVerificacion> verificar_desde(const Digest& raiz) const;
  // The same from a root of 32 zero bytes.
  [[nodiscard]] tl::expected<void, ErrorVerificacion> verificar() const;
  // The same check for the entries from position `desde` on, the entry there chaining to
  // `anterior`: for a log whose first `desde` entries are known to verify already.
  [[nodiscard]] tl::expected<void, ErrorVerificacion> verificar_resto(std::size_t desde, const Digest& anterior) const;
  // The digest of the last entry, or 32 zero bytes for an empty log.
  [[nodiscard]] Digest cabeza() const;

  bool operator==(const LogFirmado&) const = default;
};

}  // namespace fork_proof
