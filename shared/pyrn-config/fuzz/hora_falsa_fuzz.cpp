// libFuzzer entry over the clock file's requested time as `leer_hora_falsa` reads it. A time it
// reads is a whole second whose local time, written back in the longest form, reads as the same
// second; White_Space around the text changes nothing. The fuzzer runs in a time zone with
// summer time, so that skipped and repeated local times are reached.
#include "pyrn_config/reloj.hpp"

#include <format_fuzz/roundtrip.hpp>

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Central European rules written out, so that no time-zone file is needed.
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pyrn_config::reloj::leer_hora_falsa;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto leida = leer_hora_falsa(text);
  format_fuzz::require(leer_hora_falsa(" \t" + std::string(text) + "\u00a0\n") == leida);
  if (!leida) return 0;
  format_fuzz::require(std::floor(*leida) == *leida);
  const auto instante = static_cast<std::time_t>(*leida);
  std::tm local{};
  format_fuzz::require(::localtime_r(&instante, &local) != nullptr);
  const std::string escrita = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                                          local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  format_fuzz::require(leer_hora_falsa(escrita) == leida);
  return 0;
}
