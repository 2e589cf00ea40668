// The side panel beside the board, one of three tabs: the run ("la jugada"), how to play
// ("como se juega") and the worlds tried ("los mundos que intentaste"). Rebuilt every frame;
// clicks become messages.
#pragma once

#include "brimtal_vozudaz_quorvel/modelo.hpp"
#include "brimtal_vozudaz_quorvel/msg.hpp"

#include <brimtal_vozudaz_core/historial.hpp>
#include <quorvel_compositor/view.hpp>
#include <quorvel_theme/theme.hpp>

namespace brimtal_vozudaz_quorvel {

// History entries beyond this many are not listed.
inline constexpr std::size_t FILAS_DE_HISTORIAL = 40;

[[nodiscard]] quorvel_compositor::View<Msg> costado(const Modelo& modelo);

// A 44 × 44 thumbnail of a floor drawn in the outfit's colours.
[[nodiscard]] quorvel_compositor::View<Msg> miniatura_view(const brimtal_vozudaz_core::Miniatura& miniatura,
                                                           const quorvel_theme::Theme& tema);

}  // namespace brimtal_vozudaz_quorvel
