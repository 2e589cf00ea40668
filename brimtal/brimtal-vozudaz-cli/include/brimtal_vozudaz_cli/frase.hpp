// The sentence the game shows for each dead-end warning.
#pragma once

#include <brimtal_vozudaz_core/diagnostico.hpp>

#include <string>

namespace brimtal_vozudaz_cli {

[[nodiscard]] std::string frase(const brimtal_vozudaz_core::Aviso& aviso);

}  // namespace brimtal_vozudaz_cli
