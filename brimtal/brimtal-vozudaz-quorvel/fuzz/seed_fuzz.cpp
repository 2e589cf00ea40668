// libFuzzer entry over the seed the player types into the seed field, as `leer_vozudaz` reads
// it, and over the date number of `--date` (`leer_u32`). A number read is the text's digits
// without a "+" or leading zeros, reads again as itself, and White_Space around the text changes
// nothing; a text of nothing but White_Space is empty, and nothing else is.
#include "brimtal_vozudaz_quorvel/semilla_escrita.hpp"

#include <format_fuzz/roundtrip.hpp>
#include <unicode/white_space.hpp>

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brimtal_vozudaz_quorvel;
  using Tipo = SemillaEscrita::Tipo;
  const std::string_view texto(reinterpret_cast<const char*>(data), size);
  const SemillaEscrita escrita = leer_vozudaz(texto);
  format_fuzz::require(leer_vozudaz("\t " + std::string(texto) + "\u3000\r\n") == escrita);
  const std::string_view limpio = unicode::trim(texto);
  format_fuzz::require((escrita.tipo == Tipo::Vacia) == limpio.empty());
  if (escrita.tipo != Tipo::Numero) {
    format_fuzz::require(escrita.vozudaz == 0 && !leer_u64(limpio));
    return 0;
  }
  std::string_view digitos = limpio;
  if (digitos.front() == '+') digitos.remove_prefix(1);
  while (digitos.size() > 1 && digitos.front() == '0') digitos.remove_prefix(1);
  const std::string escrito = std::to_string(escrita.vozudaz);
  format_fuzz::require(digitos == escrito);
  format_fuzz::require(leer_vozudaz(escrito) == escrita && leer_u64("+" + escrito) == escrita.vozudaz);
  const auto fecha = leer_u32(limpio);
  format_fuzz::require(fecha.has_value() == (escrita.vozudaz <= UINT32_MAX));
  if (fecha) format_fuzz::require(*fecha == escrita.vozudaz);
  return 0;
}
