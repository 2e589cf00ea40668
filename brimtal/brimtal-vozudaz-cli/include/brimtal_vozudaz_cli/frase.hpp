// The sentence the game shows for each dead-end warning, and the text board that uses it.
#pragma once

#include <brimtal_vozudaz_core/diagnostico.hpp>
#include <brimtal_vozudaz_core/vozudaz.hpp>

#include <string>

namespace brimtal_vozudaz_cli {

[[nodiscard]] std::string frase(const brimtal_vozudaz_core::Aviso& aviso);

// The engine's state as text (brimtal_vozudaz_core::pintar) with the game's own warning
// sentences.
[[nodiscard]] std::string pintar(const brimtal_vozudaz_core::Vozudaz& juego);

}  // namespace brimtal_vozudaz_cli
