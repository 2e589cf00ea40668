/*
 * Builds the text field's edit menu out of plain nodes: a dimming veil over the whole window, a
 * panel held inside it and one row per action. menu_edicion_view estimates the panel's height
 * before the panel exists, since the position depends on it. A row sends its action number through
 * MenuEdicion, and the veil sends the closing message.
 */
#include "brimtal_vozudaz_quorvel/provisional.hpp"

#include <algorithm>
#include <array>

namespace brimtal_vozudaz_quorvel::provisional {

namespace {

using quorvel_compositor::Align;
using quorvel_compositor::Justify;
using quorvel_compositor::pct;
using quorvel_compositor::px;
using quorvel_compositor::Role;
using vector::Color;

// The fold moves each temporary view into the vector in argument order; a braced initialiser list
// would copy them.
template <class... V>
std::vector<View<Msg>> lista(V&&... v) {
  std::vector<View<Msg>> out;
  (out.push_back(std::forward<V>(v)), ...);
  return out;
}

// A full-window layer that closes a floating list on a click outside it.
View<Msg> con_velo(View<Msg> panel, Msg cerrar, float ancho, float alto) {
  return View<Msg>{}
      .absolute(0, 0)
      .size(px(ancho), px(alto))
      .background(Color{0, 0, 0, 0.25f})
      .on_click(std::move(cerrar))
      .role(Role::Button)
      .children(lista(std::move(panel)));
}

// The height serves only to place the panel and does not size it. In a window 300 wide, a 180-wide
// panel asked for at x 200 lands at 116.
View<Msg> panel_flotante(float x, float y, float ancho, float ancho_ventana, float alto_ventana, float alto,
                         const Theme& tema) {
  // Kept 4 pixels inside the window.
  const float cx = std::clamp(x, 4.0f, std::max(4.0f, ancho_ventana - ancho - 4));
  // std::clamp needs its lower bound not to exceed the upper one, hence the inner max. A panel 204
  // high in a window 200 high would give -8; the max makes it 4, and the panel starts there.
  const float cy = std::clamp(y, 4.0f, std::max(4.0f, alto_ventana - alto - 4));
  return View<Msg>{}
      .absolute(cx, cy)
      .width(px(ancho))
      .column()
      .padding(4)
      .gap(2)
      .radius(8)
      .background(tema.bg_panel)
      .border(1, tema.border);
}

View<Msg> fila_menu(std::string texto, Msg m, bool elegida, bool habilitada, const Theme& tema) {
  View<Msg> fila = View<Msg>{}
                       .row()
                       .width(pct(100))
                       .height(px(26))
                       .padding_sides(0, 10, 0, 10)
                       .align_items(Align::Center)
                       .radius(4)
                       .role(Role::MenuItem)
                       .aria_label(texto)
                       .children(lista(View<Msg>{}.text(texto, 12, habilitada ? tema.fg_text : tema.fg_placeholder)));
  if (elegida) fila = std::move(fila).background(tema.bg_selected);
  // Only an enabled row gets the hover colour and the click, so a disabled one never sends its
  // message.
  if (habilitada) fila = std::move(fila).hover_background(tema.bg_row_hover).on_click(std::move(m));
  return fila;
}

}  // namespace

View<Msg> menu_edicion_view(float x, float y, float ancho_ventana, float alto_ventana, const Theme& tema) {
  struct Fila {
    const char* texto;
    std::uint8_t accion;
  };
  constexpr std::array<Fila, 7> FILAS{{{"Deshacer", 0}, {"Rehacer", 1}, {"Cortar", 2}, {"Copiar", 3},
                                       {"Pegar", 4}, {"Eliminar", 5}, {"Seleccionar todo", 6}}};
  std::vector<View<Msg>> hijos;
  for (const Fila& f : FILAS) hijos.push_back(fila_menu(f.texto, MenuEdicion(f.accion), false, true, tema));
  // Padding of 4 above and below, plus 26 for each row and 2 for its gap: 204 for seven rows. It
  // must follow any change to those sizes in panel_flotante and fila_menu.
  const float alto = 8 + 28.0f * FILAS.size();
  return con_velo(panel_flotante(x, y, 180, ancho_ventana, alto_ventana, alto, tema).children(std::move(hijos)),
                  msg::CerrarMenuEdicion{}, ancho_ventana, alto_ventana);
}

}  // namespace brimtal_vozudaz_quorvel::provisional
