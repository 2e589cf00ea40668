// The main screen, rebuilt from the model every frame: the board (isometric or flat), the tab
// rail, the side panel, at most one banner and the footer; and the floating layer above it
// (the level menu, else the seed field's edit menu).
#pragma once

#include "brimtal_vozudaz_quorvel/modelo.hpp"
#include "brimtal_vozudaz_quorvel/msg.hpp"

#include <quorvel_compositor/view.hpp>
#include <select_widget/select.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimtal_vozudaz_quorvel {

using quorvel_compositor::View;

namespace textos {
inline constexpr std::string_view AYUDA_ISO =
    "arrastrar gira · rueda acerca · 0 endereza · click en una vecina mueve · flechas/wasd mover · r reiniciar (10) "
    "· t traje · i vista · esc salir";
inline constexpr std::string_view AYUDA_PLANA =
    "flechas o wasd/hjkl mover · espacio esperar · r reiniciar (10 turnos) · t traje · i vista · esc salir";
}  // namespace textos

// Memo keys of the parts of the screen built only when what they show changed.
inline constexpr std::uint64_t MEMO_RIEL = 0x7269656cULL;
inline constexpr std::uint64_t MEMO_PIE = 0x706965ULL;

[[nodiscard]] View<Msg> view(const Modelo& modelo);
[[nodiscard]] std::optional<View<Msg>> overlay(const Modelo& modelo, float ancho, float alto);

// A row 100 % wide and 44 high holding `hijo`, padded 24 left and right and 6 below.
[[nodiscard]] View<Msg> envolver(View<Msg> hijo);
// A size × size view painting the tab's glyph.
[[nodiscard]] View<Msg> glifo_diente(Diente diente, float tamano, vector::Color color);
// One row per difficulty level, in table order, labelled with its name.
[[nodiscard]] std::vector<quorvel_widget_select::SelectItem> opciones_nivel();

// The parts of the screen, each usable alone.
[[nodiscard]] View<Msg> tablero_plano(const Modelo& modelo);
[[nodiscard]] std::optional<View<Msg>> banner(const Modelo& modelo);
[[nodiscard]] View<Msg> pie(const Modelo& modelo);
[[nodiscard]] View<Msg> dientes_costado(const Modelo& modelo);

}  // namespace brimtal_vozudaz_quorvel
