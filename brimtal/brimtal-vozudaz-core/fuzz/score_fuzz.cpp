// libFuzzer entry over the signed score file: what decodes as a match record must encode and
// decode again to the same record, its schema must read the same without decoding, and the
// log it carries must convert and verify from its own root without fault, whatever it holds.
#include "partida_verificada.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)brimtal_vozudaz_core::fuzz::partida_verificada(std::span<const std::uint8_t>(data, size));
  return 0;
}
