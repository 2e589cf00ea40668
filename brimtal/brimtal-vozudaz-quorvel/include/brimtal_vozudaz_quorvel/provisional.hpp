// Plain stand-ins for the toolkit widgets the game's screens use (banner, tab rail, select
// trigger and list, edit menu, text field view), drawn from the outfit's theme with the view
// builders alone. Each keeps the widget's role in the accessibility tree and yields the same
// messages, so the screens can switch to the toolkit's widgets one by one.
#pragma once

#include "brimtal_vozudaz_quorvel/campo.hpp"
#include "brimtal_vozudaz_quorvel/msg.hpp"

#include <quorvel_compositor/view.hpp>
#include <quorvel_theme/theme.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brimtal_vozudaz_quorvel::provisional {

using quorvel_compositor::View;
using quorvel_theme::Theme;

// A one-line message strip: 0 information, 1 success, 2 notice, 3 warning.
[[nodiscard]] View<Msg> banner_view(std::uint8_t kind, std::string mensaje);

struct ItemRiel {
  Diente id;
  std::string etiqueta;
  bool seleccionado{false};
  View<Msg> glifo;
};
// A vertical rail of tabs `ancho` wide; a click on a tab sends ElegirDiente.
[[nodiscard]] View<Msg> riel_view(std::vector<ItemRiel> items, float ancho, const Theme& tema);

// The closed select: the chosen row's label (or the placeholder); a press sends
// AbrirNiveles with the trigger's bottom-left corner and width.
[[nodiscard]] View<Msg> disparador_view(std::optional<std::string> elegido, std::string placeholder, bool abierto,
                                        const Theme& tema);
// The open list over a dimming layer: a row sends ElegirNivel, a click outside CerrarNiveles.
[[nodiscard]] View<Msg> lista_view(const std::vector<std::string>& filas, std::optional<std::size_t> elegida,
                                   float x, float y, float ancho, float ancho_ventana, float alto_ventana,
                                   const Theme& tema);
// The seed field's edit menu over a dimming layer: a row sends MenuEdicion with its action, a
// click outside CerrarMenuEdicion.
[[nodiscard]] View<Msg> menu_edicion_view(float x, float y, float ancho_ventana, float alto_ventana,
                                          const Theme& tema);

struct PaletaCampo {
  vector::Color bg, bg_focus, border, border_focus, text, placeholder;
  float radius{8};
  float height{34};
};
// A single-line text box: a primary press sends Campo(Click), a secondary one
// Campo(ContextMenu) at the window point.
[[nodiscard]] View<Msg> campo_view(const TextInputState& campo, std::string placeholder, bool enfocado,
                                   const PaletaCampo& paleta);

}  // namespace brimtal_vozudaz_quorvel::provisional
