// The date number that selects the seed of the day: year × 10000 + month × 100 + day.
#pragma once

#include <cstdint>
#include <ctime>

namespace brimtal_vozudaz_cli {

// Today in the local time zone.
[[nodiscard]] std::uint32_t hoy();
// The local calendar date of `t`.
[[nodiscard]] std::uint32_t dia_de(std::time_t t);

}  // namespace brimtal_vozudaz_cli
