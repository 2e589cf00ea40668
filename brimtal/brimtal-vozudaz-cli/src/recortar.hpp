#pragma once

#include <unicode/white_space.hpp>

#include <string_view>

namespace brimtal_vozudaz_cli {

// Surrounding Unicode White_Space removed.
[[nodiscard]] inline std::string_view recortar(std::string_view text) { return unicode::trim(text); }

}  // namespace brimtal_vozudaz_cli
