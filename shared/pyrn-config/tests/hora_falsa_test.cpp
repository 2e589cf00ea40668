#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "pyrn_config/reloj.hpp"
#include "zone.hpp"

namespace pyrn_config::reloj {
namespace {

TEST(HoraFalsa, FormsInUtc) {
  const testing::Zone zone("UTC0");
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"2024-03-01", 1709251200.0},
      {"  2024-03-01 10:30  ", 1709251200.0 + 37800},
      {"2024-03-01 10:30:15", 1709251200.0 + 37815},
      {"2024-02-29", 1709164800.0},
      {"2024-03-01T10:30", std::nullopt},
      {"01/03/2024", std::nullopt},
      {"2023-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-03-01 24:00", std::nullopt},
      {"2024-03-01 10:60", std::nullopt},
      {"2024-03-01 10:30:", std::nullopt},
      {"2024-03-01 10", std::nullopt},
      {"2024-03-01x", std::nullopt},
      {"24-03-01", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(leer_hora_falsa(c.text), c.seconds) << c.text;
}

TEST(HoraFalsa, LocalTimeWithClockChanges) {
  // Central European rules: forward at 02:00 on the last Sunday of March, back at 03:00 on the
  // last Sunday of October.
  const testing::Zone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  struct Case {
    const char* text;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      {"2024-07-01", 1719784800.0},        // midnight in summer time, UTC+2
      {"2024-03-31 02:30", std::nullopt},  // skipped by the change to summer time
      {"2024-03-31 03:00", 1711846800.0},  // the first summer-time minute
      {"2024-10-27 02:30", 1729989000.0},  // shown twice: the earlier, summer-time instant
      {"2024-10-27 03:30", 1729989000.0 + 2 * 3600},
  };
  for (const Case& c : cases) EXPECT_EQ(leer_hora_falsa(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace pyrn_config::reloj
