#pragma once

#include <array>
#include <string_view>

namespace quorvel_theme {

// A palette as written: its name and 16 tokens as "RRGGBB" or "RRGGBBAA".
struct Paleta {
  std::string_view name;
  std::array<std::string_view, 16> tokens;
};

extern const std::array<Paleta, 7> PALETAS;
extern const std::array<Paleta, 6> LOOKS;

}  // namespace quorvel_theme
