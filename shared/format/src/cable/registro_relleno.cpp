/*
 * Frames a payload as a little-endian u32 length, the bytes themselves and zero padding up to a
 * multiple of `kBloqueRegistro`. The length counts the payload alone, so a reader can tell it from
 * the padding.
 */
#include "format/cable/registro_relleno.hpp"

#include "format/fixed_width.hpp"

#include <algorithm>
#include <limits>

namespace format::cable {

std::optional<std::vector<std::uint8_t>> componer_registro(std::span<const std::uint8_t> carga) {
  if (carga.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  const std::size_t used = carga.size() + 4;
  const std::size_t total = (used + kBloqueRegistro - 1) / kBloqueRegistro * kBloqueRegistro;
  std::vector<std::uint8_t> out(total, 0);
  std::uint8_t* p = fixed::put_le(out.data(), carga.size(), 4);
  std::copy(carga.begin(), carga.end(), p);
  return out;
}

}  // namespace format::cable
