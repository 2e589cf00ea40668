// The engine's state as plain text for a terminal or a log, and a floor's figure revealed.
#pragma once

#include "brimtal_vozudaz_core/diagnostico.hpp"
#include "brimtal_vozudaz_core/piso.hpp"
#include "brimtal_vozudaz_core/vozudaz.hpp"

#include <functional>
#include <string>

namespace brimtal_vozudaz_core {

// The sentence shown for one warning; the player services own the wording.
using Frase = std::function<std::string(const Aviso&)>;

// Header, column clues, the board with its row clues and resonance marks, the column marks,
// then one line per warning; every line ends in '\n'.
[[nodiscard]] std::string pintar(const Vozudaz& juego, const Frase& frase);

// The figure as six lines of "# " and ". ".
[[nodiscard]] std::string revelar(const Piso& piso);

}  // namespace brimtal_vozudaz_core
