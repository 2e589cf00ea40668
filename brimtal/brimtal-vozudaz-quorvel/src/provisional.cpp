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

constexpr Color de_hex(std::uint32_t v) { return Color::rgba8((v >> 16) & 255, (v >> 8) & 255, v & 255); }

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

View<Msg> panel_flotante(float x, float y, float ancho, float ancho_ventana, float alto_ventana, float alto,
                         const Theme& tema) {
  // Kept 4 pixels inside the window.
  const float cx = std::clamp(x, 4.0f, std::max(4.0f, ancho_ventana - ancho - 4));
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
  if (habilitada) fila = std::move(fila).hover_background(tema.bg_row_hover).on_click(std::move(m));
  return fila;
}

}  // namespace

View<Msg> banner_view(std::uint8_t kind, std::string mensaje) {
  constexpr std::array<std::uint32_t, 4> TEXTO{0xC0D0E0, 0xC0E0A0, 0xF0E0A0, 0xFFD0D0};
  constexpr std::array<std::uint32_t, 4> FONDO{0x1D2A3A, 0x2D3A2A, 0x4A3A1A, 0x4A2020};
  const std::size_t k = std::min<std::size_t>(kind, 3);
  const Color texto = de_hex(TEXTO[k]);
  return View<Msg>{}
      .row()
      .size(pct(100), px(30))
      .shrink(1)
      .align_items(Align::Center)
      .radius(3)
      .background(de_hex(FONDO[k]))
      .role(Role::Alert)
      .aria_label(mensaje)
      .children(lista(View<Msg>{}.size(px(3), pct(100)).background(texto),
                      View<Msg>{}
                          .size(pct(100), pct(100))
                          .padding_sides(6, 12, 6, 12)
                          .shrink(1)
                          .align_items(Align::Center)
                          .children(lista(View<Msg>{}.text_aligned(std::move(mensaje), 11, texto, 0)))));
}

View<Msg> riel_view(std::vector<ItemRiel> items, float ancho, const Theme& tema) {
  std::vector<View<Msg>> hijos;
  for (ItemRiel& it : items) {
    View<Msg> boton = View<Msg>{}
                          .size(px(ancho), px(ancho))
                          .align_items(Align::Center)
                          .justify_content(Justify::Center)
                          .radius(6)
                          .hover_background(tema.bg_row_hover)
                          .on_click(msg::ElegirDiente{it.id})
                          .role(Role::Tab)
                          .aria_label(it.etiqueta)
                          .aria_pressed(it.seleccionado)
                          .children(lista(std::move(it.glifo)));
    if (it.seleccionado) boton = std::move(boton).background(tema.bg_selected);
    hijos.push_back(std::move(boton));
  }
  return View<Msg>{}.column().width(px(ancho)).gap(8).children(std::move(hijos));
}

View<Msg> disparador_view(std::optional<std::string> elegido, std::string placeholder, bool abierto,
                          const Theme& tema) {
  const bool hay = elegido.has_value();
  std::string texto = hay ? std::move(*elegido) : std::move(placeholder);
  return View<Msg>{}
      .row()
      .size(pct(100), px(28))
      .padding_sides(0, 10, 0, 10)
      .align_items(Align::Center)
      .radius(6)
      .background(abierto ? tema.bg_button_hover : tema.bg_button)
      .hover_background(tema.bg_button_hover)
      .border(1, abierto ? tema.border_focus : tema.border)
      .role(Role::Button)
      .aria_label(texto)
      .on_click_screen([](float x, float y, float w, float h) -> std::optional<Msg> {
        return msg::AbrirNiveles{x, y + h, w};
      })
      .children(lista(View<Msg>{}.grow(1).shrink(1).children(
                          lista(View<Msg>{}.text(texto, 12, hay ? tema.fg_text : tema.fg_placeholder))),
                      View<Msg>{}.text("▾", 12, tema.fg_muted)));
}

View<Msg> lista_view(const std::vector<std::string>& filas, std::optional<std::size_t> elegida, float x, float y,
                     float ancho, float ancho_ventana, float alto_ventana, const Theme& tema) {
  std::vector<View<Msg>> hijos;
  for (std::size_t i = 0; i < filas.size(); ++i) hijos.push_back(fila_menu(filas[i], ElegirNivel(i), elegida == i, true, tema));
  const float alto = 8 + 28.0f * static_cast<float>(filas.size());
  return con_velo(panel_flotante(x, y, ancho, ancho_ventana, alto_ventana, alto, tema).children(std::move(hijos)),
                  msg::CerrarNiveles{}, ancho_ventana, alto_ventana);
}

View<Msg> menu_edicion_view(float x, float y, float ancho_ventana, float alto_ventana, const Theme& tema) {
  struct Fila {
    const char* texto;
    std::uint8_t accion;
  };
  constexpr std::array<Fila, 7> FILAS{{{"Deshacer", 0}, {"Rehacer", 1}, {"Cortar", 2}, {"Copiar", 3},
                                       {"Pegar", 4}, {"Eliminar", 5}, {"Seleccionar todo", 6}}};
  std::vector<View<Msg>> hijos;
  for (const Fila& f : FILAS) hijos.push_back(fila_menu(f.texto, MenuEdicion(f.accion), false, true, tema));
  const float alto = 8 + 28.0f * FILAS.size();
  return con_velo(panel_flotante(x, y, 180, ancho_ventana, alto_ventana, alto, tema).children(std::move(hijos)),
                  msg::CerrarMenuEdicion{}, ancho_ventana, alto_ventana);
}

View<Msg> campo_view(const TextInputState& campo, std::string placeholder, bool enfocado, const PaletaCampo& p) {
  const std::string texto = campo.text();
  const bool vacio = texto.empty();
  return View<Msg>{}
      .row()
      .size(pct(100), px(p.height))
      .padding_sides(0, 11, 0, 11)
      .align_items(Align::Center)
      .radius(p.radius)
      .background(enfocado ? p.bg_focus : p.bg)
      .border(1, enfocado ? p.border_focus : p.border)
      .role(Role::TextInput)
      .aria_value(texto)
      .aria_focused(enfocado)
      .on_click_at([](float x, float, float, float) -> std::optional<Msg> { return Campo(evento_campo::Click{x}); })
      .on_right_click_screen([](float x, float y, float, float) -> std::optional<Msg> {
        return Campo(evento_campo::ContextMenu{x, y});
      })
      .children(lista(View<Msg>{}.text(vacio ? std::move(placeholder) : texto + (enfocado ? "▏" : ""), 13,
                                       vacio ? p.placeholder : p.text)));
}

}  // namespace brimtal_vozudaz_quorvel::provisional
