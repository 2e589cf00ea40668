/*
 * Maps service classes to names and back through one table, so both directions agree.
 */
#include "format/tipos/clase_servicio.hpp"

#include <utility>

namespace format::tipos {

namespace {

constexpr std::pair<std::uint32_t, std::string_view> kClases[] = {
    {0x100, "dns"}, {0x200, "tls-certs"}, {0x400, "random"}, {0x800, "tz"}, {0x1000, "syslog"},
};

}  // namespace

std::optional<std::string_view> nombre_de_clase_servicio(std::uint32_t clase) {
  for (const auto& [bit, nombre] : kClases) {
    // The whole value is compared, so a combination such as 0x300 has no name.
    if (bit == clase) return nombre;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> clase_servicio_desde_nombre(std::string_view nombre) {
  for (const auto& [bit, n] : kClases) {
    // Exact and case-sensitive: `DNS` finds nothing.
    if (n == nombre) return bit;
  }
  return std::nullopt;
}

}  // namespace format::tipos
