// The two small binary headers of the platform's channels; integers are big-endian.
//
//   "AS" header, 12 bytes: "AS" · tipo (one byte written as a u16) · numero u64
//   "PR" header, 16 bytes: "PR" · tipo u16 · id u64 · indice_fragmento u16 · total_fragmentos u16
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace format::cable {

inline constexpr std::size_t kCabeceraCableLen = 12;
inline constexpr std::size_t kCabeceraPuenteLen = 16;

// 12, or none when `out` holds fewer than 12 bytes.
[[nodiscard]] std::optional<std::size_t> escribir_cabecera_cable(std::span<std::uint8_t> out, std::uint8_t tipo,
                                                                 std::uint64_t numero);
// 16, or none when `out` holds fewer than 16 bytes.
[[nodiscard]] std::optional<std::size_t> escribir_cabecera_puente(std::span<std::uint8_t> out, std::uint16_t tipo,
                                                                  std::uint64_t id, std::uint16_t indice_fragmento,
                                                                  std::uint16_t total_fragmentos);

}  // namespace format::cable
