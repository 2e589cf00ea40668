// libFuzzer entry over the history file and the changes two copies of the game exchange
// through it: what decodes must encode and decode again to the same value, a history holds
// at most the entries the game keeps, and the changes can be made on it.
#include "brimtal_vozudaz_core/historial.hpp"

#include <format_fuzz/roundtrip.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using brimtal_vozudaz_core::Cambio;
  using brimtal_vozudaz_core::Historial;
  const std::span<const std::uint8_t> bytes(data, size);
  auto historial = format::decode<Historial>(bytes);
  if (historial) {
    format_fuzz::require(historial->intentos.size() <= brimtal_vozudaz_core::MAX_INTENTOS);
    format_fuzz::codec_roundtrip<Historial>(bytes);
  }
  auto cambios = Cambio::decodificar(bytes);
  if (!cambios) return 0;
  auto written = Cambio::codificar(*cambios);
  format_fuzz::require(written.has_value());
  auto back = Cambio::decodificar(*written);
  format_fuzz::require(back.has_value() && *back == *cambios);
  Historial h = historial ? std::move(*historial) : Historial{};
  for (const Cambio& c : *cambios) h.aplicar(c);
  format_fuzz::require(h.intentos.size() <= brimtal_vozudaz_core::MAX_INTENTOS);
  return 0;
}
