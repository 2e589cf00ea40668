// A plain stand-in for the seed field's edit menu, which the toolkit does not offer yet, drawn
// from the outfit's theme with the view builders alone. It keeps the menu's roles in the
// accessibility tree and yields the same messages, so the screen can switch to the toolkit's
// menu without other changes.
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

// The seed field's edit menu over a dimming layer: a row sends MenuEdicion with its action, a
// click outside CerrarMenuEdicion.
[[nodiscard]] View<Msg> menu_edicion_view(float x, float y, float ancho_ventana, float alto_ventana,
                                          const Theme& tema);

}  // namespace brimtal_vozudaz_quorvel::provisional
