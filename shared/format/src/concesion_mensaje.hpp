// Pieces of the agent and unit grant messages: texts behind a 32-bit length, the optional end.
#pragma once

#include "format/fixed_width.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace format::concesion_mensaje {

// A text whose length a 32-bit prefix can hold.
[[nodiscard]] inline bool cabe(std::string_view text) {
  return text.size() <= std::numeric_limits<std::uint32_t>::max();
}

inline void put_text32(std::vector<std::uint8_t>& out, std::string_view text) {
  fixed::put_le(out, text.size(), 4);
  fixed::put_text(out, text);
}

inline void put_hasta(std::vector<std::uint8_t>& out, std::optional<std::uint64_t> hasta) {
  out.push_back(hasta ? 1 : 0);
  if (hasta) fixed::put_le(out, *hasta, 8);
}

}  // namespace format::concesion_mensaje
