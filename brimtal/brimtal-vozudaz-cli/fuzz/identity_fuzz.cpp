// libFuzzer entry over the identity file's text (what "vozudaz.id" may hold, up to the bytes
// the game reads of it): a seed read from it must write as 64 lowercase digits that read back
// to the same seed.
#include "brimtal_vozudaz_cli/identidad.hpp"

#include <format_fuzz/roundtrip.hpp>

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto seed = brimtal_vozudaz_cli::de_hex(text);
  if (!seed) return 0;
  const std::string digits = brimtal_vozudaz_cli::hex(seed->bytes());
  format_fuzz::require(digits.size() == 64);
  auto back = brimtal_vozudaz_cli::de_hex(digits);
  format_fuzz::require(back.has_value() && *back == *seed);
  return 0;
}
