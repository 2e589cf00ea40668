// Plain stand-ins for the two toolkit widgets the game's screens use that the toolkit does not
// offer yet (the tab rail and the edit menu), drawn from the outfit's theme with the view
// builders alone. Each keeps the widget's role in the accessibility tree and yields the same
// messages, so the screens can switch to the toolkit's widgets one by one.
#pragma once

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

struct ItemRiel {
  Diente id;
  std::string etiqueta;
  bool seleccionado{false};
  View<Msg> glifo;
};
// A vertical rail of tabs `ancho` wide; a click on a tab sends ElegirDiente.
[[nodiscard]] View<Msg> riel_view(std::vector<ItemRiel> items, float ancho, const Theme& tema);

// The seed field's edit menu over a dimming layer: a row sends MenuEdicion with its action, a
// click outside CerrarMenuEdicion.
[[nodiscard]] View<Msg> menu_edicion_view(float x, float y, float ancho_ventana, float alto_ventana,
                                          const Theme& tema);

}  // namespace brimtal_vozudaz_quorvel::provisional
