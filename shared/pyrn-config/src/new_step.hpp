// The rule behind `deriva_paso_nuevo`, over a given "last step" cell.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>

namespace pyrn_config::detail {

// The value of a cell that has seen no step yet.
inline constexpr std::uint32_t NO_STEP = std::numeric_limits<std::uint32_t>::max();

// Swaps `paso` into `ultimo` and says whether it replaced a different step; no step leaves
// the cell alone.
[[nodiscard]] inline bool record_step(std::atomic<std::uint32_t>& ultimo,
                                         std::optional<std::uint32_t> paso) noexcept {
  if (!paso) return false;
  const std::uint32_t anterior = ultimo.exchange(*paso);
  return anterior != NO_STEP && anterior != *paso;
}

}  // namespace pyrn_config::detail
