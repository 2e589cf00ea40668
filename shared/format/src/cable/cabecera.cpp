/*
 * Writes the two fixed-size frame headers, each a two-letter mark followed by big-endian integers.
 * A buffer that is too short gets none and stays untouched; a longer one is written only at its
 * front, and the returned length tells where the payload goes.
 */
#include "format/cable/cabecera.hpp"

#include "format/fixed_width.hpp"

namespace format::cable {

std::optional<std::size_t> escribir_cabecera_cable(std::span<std::uint8_t> out, std::uint8_t tipo,
                                                   std::uint64_t numero) {
  if (out.size() < kCabeceraCableLen) return std::nullopt;
  std::uint8_t* p = out.data();
  *p++ = 'A';
  *p++ = 'S';
  // The one-byte `tipo` fills a two-byte field, so its first byte is 0.
  p = fixed::put_be(p, tipo, 2);
  fixed::put_be(p, numero, 8);
  return kCabeceraCableLen;
}

std::optional<std::size_t> escribir_cabecera_puente(std::span<std::uint8_t> out, std::uint16_t tipo,
                                                    std::uint64_t id, std::uint16_t indice_fragmento,
                                                    std::uint16_t total_fragmentos) {
  if (out.size() < kCabeceraPuenteLen) return std::nullopt;
  std::uint8_t* p = out.data();
  *p++ = 'P';
  *p++ = 'R';
  p = fixed::put_be(p, tipo, 2);
  p = fixed::put_be(p, id, 8);
  p = fixed::put_be(p, indice_fragmento, 2);
  fixed::put_be(p, total_fragmentos, 2);
  return kCabeceraPuenteLen;
}

}  // namespace format::cable
