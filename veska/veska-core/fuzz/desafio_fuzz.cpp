// libFuzzer entry over the challenge and response header parsers: whatever parses must write
// a header that parses again to the same value (for a challenge, less the double quotes the
// writer drops).
#include "veska_core/desafio.hpp"

#include <format_fuzz/roundtrip.hpp>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

std::string without_quotes(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '"'), text.end());
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view header(reinterpret_cast<const char*>(data), size);
  using veska_core::desafio::Desafio;
  using veska_core::desafio::Respuesta;
  if (auto desafio = Desafio::de_cabecera(header)) {
    if (auto written = desafio->cabecera()) {
      auto back = Desafio::de_cabecera(*written);
      format_fuzz::require(back.has_value() && back->realm == without_quotes(desafio->realm) &&
                           back->nonce == without_quotes(desafio->nonce));
    }
  }
  if (auto respuesta = Respuesta::de_cabecera(header)) {
    auto back = Respuesta::de_cabecera(respuesta->cabecera());
    format_fuzz::require(back.has_value() && *back == *respuesta);
    (void)respuesta->verificar("realm", "nonce");
  }
  return 0;
}
