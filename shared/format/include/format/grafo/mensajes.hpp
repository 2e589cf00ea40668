// Hand-built messages for signing. Integers are little-endian with fixed widths; keys and
// digests are raw.
//
//   mensaje_capacidad         objeto (32) · valor u32                                  36 bytes
//   mensaje_a_firmar          prefijo (n) · numero u64 · objeto (32)                   n + 40
//   mensaje_rotacion_clave    "veska-key-rotation" · 01 · old (32) · new (32) · stamp u64   91
//   mensaje_revocacion_clave  "veska-revocation" · 01 · target (32) · reason (1) · stamp u64
//                             · 0, or 1 and optional_stamp u64                     59 or 67
#pragma once

#include "format/grafo/modo.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace format::grafo {

using Clave = std::array<std::uint8_t, 32>;

[[nodiscard]] std::vector<std::uint8_t> mensaje_capacidad(const Digesto& objeto, std::uint32_t valor);
[[nodiscard]] std::vector<std::uint8_t> mensaje_a_firmar(std::span<const std::uint8_t> prefijo, std::uint64_t numero,
                                                         const Digesto& objeto);
[[nodiscard]] std::vector<std::uint8_t> mensaje_rotacion_clave(const Clave& old_key, const Clave& new_key,
                                                               std::uint64_t stamp);
[[nodiscard]] std::vector<std::uint8_t> mensaje_revocacion_clave(const Clave& target, std::uint8_t reason,
                                                                 std::uint64_t stamp,
                                                                 std::optional<std::uint64_t> optional_stamp);

}  // namespace format::grafo
