// libFuzzer entry over an accent word of the settings as `accent_rgb` and `validate_accent` read
// it. A word that has a colour is one `validate_accent` accepts, and its colour written as
// `accent_hex` writes it reads back as the same colour; a word refused is repeated, trimmed, in
// the message.
#include "pyrn_config/acento.hpp"

#include <format_fuzz/roundtrip.hpp>
#include <unicode/white_space.hpp>

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pyrn_config;
  const std::string_view word(reinterpret_cast<const char*>(data), size);
  const auto rgb = accent_rgb(word);
  const auto valid = validate_accent(word);
  const auto hex = accent_hex(word);
  format_fuzz::require(hex.has_value() == rgb.has_value());
  if (rgb) {
    format_fuzz::require(valid.has_value());
    format_fuzz::require(hex->size() == 7 && hex->front() == '#');
    format_fuzz::require(parse_hex_rgb(*hex) == rgb && accent_rgb(*hex) == rgb && accent_hex(*hex) == hex);
  }
  if (!valid) format_fuzz::require(valid.error().find(unicode::trim(word)) != std::string::npos);
  return 0;
}
