// The side panel beside the board, one of three tabs: the run ("la jugada"), how to play
// ("como se juega") and the worlds tried ("los mundos que intentaste"). Rebuilt every frame;
// clicks become messages.
#pragma once

#include "brimtal_vozudaz_quorvel/modelo.hpp"
#include "brimtal_vozudaz_quorvel/msg.hpp"

#include <brimtal_vozudaz_core/historial.hpp>
#include <quorvel_compositor/view.hpp>
#include <quorvel_theme/theme.hpp>

#include <cstddef>
#include <cstdint>

namespace brimtal_vozudaz_quorvel {

// History entries beyond this many are not listed.
inline constexpr std::size_t FILAS_DE_HISTORIAL = 40;
// A history row's height and the gap between rows; the list scrolls by one row per wheel line.
inline constexpr float ALTO_FILA_MUNDO = 52;
inline constexpr float HUECO_FILAS_MUNDOS = 6;
inline constexpr float PASO_MUNDOS = ALTO_FILA_MUNDO + HUECO_FILAS_MUNDOS;
// The height of a list of `filas` history rows.
[[nodiscard]] constexpr float alto_de_mundos(std::size_t filas) {
  return filas == 0 ? 0 : static_cast<float>(filas) * PASO_MUNDOS - HUECO_FILAS_MUNDOS;
}

[[nodiscard]] quorvel_compositor::View<Msg> costado(const Modelo& modelo);
// The same panel as the screen shows it: on the run's tab, everything below the seed field
// (buttons, the seed's state, the level menu, the floor won) is a memo built again only when
// what it shows changed, so a move or a tick rebuilds only the run's numbers and the field.
[[nodiscard]] quorvel_compositor::View<Msg> costado_memorizado(const Modelo& modelo);

// The memo key of the run tab's lower part.
inline constexpr std::uint64_t MEMO_BAJO_LA_SEMILLA = 0x73656d696c6c61ULL;

// A 44 × 44 thumbnail of a floor drawn in the outfit's colours.
[[nodiscard]] quorvel_compositor::View<Msg> miniatura_view(const brimtal_vozudaz_core::Miniatura& miniatura,
                                                           const quorvel_theme::Theme& tema);

}  // namespace brimtal_vozudaz_quorvel
