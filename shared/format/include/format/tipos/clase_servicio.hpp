// The named service classes: single bits of a 32-bit set.
//
//   0x100 "dns"   0x200 "tls-certs"   0x400 "random"   0x800 "tz"   0x1000 "syslog"
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace format::tipos {

// The name when `clase` is exactly one of the five bits; none for zero, several bits or any
// other bit.
[[nodiscard]] std::optional<std::string_view> nombre_de_clase_servicio(std::uint32_t clase);
// The bit whose name equals `nombre` byte for byte (case-sensitive, untrimmed).
[[nodiscard]] std::optional<std::uint32_t> clase_servicio_desde_nombre(std::string_view nombre);

}  // namespace format::tipos
