// libFuzzer entry over the signed score file: what decodes as a match record must encode and
// decode again to the same record, its schema must read the same without decoding, and the
// log it carries must convert and verify from its own root without fault, whatever it holds.
#include "brimtal_vozudaz_core/partida.hpp"

#include <format_fuzz/roundtrip.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using brimtal_vozudaz_core::PartidaFirmada;
  const std::span<const std::uint8_t> bytes(data, size);
  const auto esquema = PartidaFirmada::esquema_de(bytes);
  auto partida = format::decode<PartidaFirmada>(bytes);
  if (!partida) return 0;
  format_fuzz::require(esquema.has_value() && *esquema == partida->esquema);
  format_fuzz::codec_roundtrip<PartidaFirmada>(bytes);
  if (auto log = partida->a_log()) (void)log->verificar_desde(partida->raiz());
  return 0;
}
