/*
 * Packs a local calendar date into one number, or gives 0 when the time cannot be converted.
 */
#include "brimtal_vozudaz_cli/fecha.hpp"

namespace brimtal_vozudaz_cli {

std::uint32_t dia_de(std::time_t t) {
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return 0;
  // tm_year counts from 1900 and tm_mon from 0: 126, 2 and 5 give 20260305.
  return std::uint32_t(local.tm_year + 1900) * 10000u + std::uint32_t(local.tm_mon + 1) * 100u +
         std::uint32_t(local.tm_mday);
}

std::uint32_t hoy() { return dia_de(std::time(nullptr)); }

}  // namespace brimtal_vozudaz_cli
