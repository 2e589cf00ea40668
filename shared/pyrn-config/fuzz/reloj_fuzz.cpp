// libFuzzer entry over the recording clock's state file: a state read from it must write as
// text that reads back to the same state.
#include "pyrn_config/reloj.hpp"

#include <format_fuzz/roundtrip.hpp>

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace reloj = pyrn_config::reloj;
  auto estado = reloj::de_texto(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!estado) return 0;
  auto text = reloj::a_texto(*estado);
  format_fuzz::require(text.has_value());
  auto back = reloj::de_texto(*text);
  format_fuzz::require(back.has_value() && *back == *estado);
  return 0;
}
