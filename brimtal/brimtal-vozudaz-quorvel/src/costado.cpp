/*
 * Builds the side panel as a tree of views for the tab chosen in the model: the current run with
 * its seed, the rules, or the history of boards tried. The functions read the model and leave
 * changes to messages, which the buttons, rows and text field carry. Layout reports one thing
 * back, the height of the history box, which scrolling needs. The seed controls can be built
 * directly or through a memo, and in the second case deps_bajo_la_semilla has to cover what
 * bajo_la_semilla reads.
 */
#include "brimtal_vozudaz_quorvel/costado.hpp"

#include "brimtal_vozudaz_quorvel/figuras.hpp"
#include "brimtal_vozudaz_quorvel/pantalla.hpp"
#include "lista.hpp"
#include "memorizado.hpp"
#include "palabras.hpp"

#include <brimtal_vozudaz_core/generador.hpp>
#include <scroll/scroll.hpp>
#include <select_widget/select.hpp>
#include <text_input/view.hpp>

#include <fmt/format.h>

#include <array>

namespace brimtal_vozudaz_quorvel {

namespace {

using quorvel_compositor::Align;
using quorvel_compositor::Justify;
using quorvel_compositor::PaintRect;
using quorvel_compositor::pct;
using quorvel_compositor::px;
using quorvel_compositor::View;
using quorvel_theme::Theme;
using vector::Color;


View<Msg> texto(std::string s, float tamano, Color color, std::uint8_t alineacion = 0) {
  return View<Msg>{}.text_aligned(std::move(s), tamano, color, alineacion);
}

View<Msg> espacio(float alto) { return View<Msg>{}.size(pct(100), px(alto)); }

View<Msg> titulo(std::string s, const Theme& t) {
  return View<Msg>{}.row().size(pct(100), px(22)).align_items(Align::Center).children(lista(texto(std::move(s), 13, t.fg_text)));
}

View<Msg> parrafo_corto(std::string s, const Theme& t) {
  // The text takes the box's width so it wraps inside the panel.
  return View<Msg>{}.size(pct(100), px(40)).children(
      lista(texto(std::move(s), 11, t.fg_muted).line_height(1.4f).width(pct(100))));
}

// The label keeps a fixed 120 px and the value takes the rest of the row, so the values of stacked
// rows line up whatever the length of their labels.
View<Msg> dato(std::string etiqueta, std::string valor, Color color, const Theme& t) {
  return View<Msg>{}
      .row()
      .size(pct(100), px(20))
      .align_items(Align::Center)
      .justify_content(Justify::SpaceBetween)
      .children(lista(View<Msg>{}
                          .width(px(120))
                          .align_items(Align::Center)
                          .children(lista(texto(std::move(etiqueta), 12, t.fg_muted))),
                      View<Msg>{}.grow(1).shrink(1).children(lista(texto(std::move(valor), 12.5f, color, 2).width(pct(100))))));
}

// Zero width plus grow(1) makes the buttons of one row share its width equally, whatever their
// captions. The label is passed to aria_label first and moved into the visible text afterwards;
// the other order would hand aria_label a moved-from string.
View<Msg> boton(std::string nombre, Msg mensaje, bool primario, const Theme& t) {
  return View<Msg>{}
      .width(px(0))
      .grow(1)
      .height(px(26))
      .radius(4)
      .align_items(Align::Center)
      .justify_content(Justify::Center)
      .background(primario ? t.accent : t.bg_button)
      .hover_background(primario ? t.accent : t.bg_button_hover)
      .on_click(std::move(mensaje))
      .role(quorvel_compositor::Role::Button)
      .aria_label(nombre)
      .children(lista(texto(std::move(nombre), 12, primario ? t.bg_app : t.fg_text)));
}

// The key number is 0 for up, 1 for down, 2 for left and 3 for right, as the calls in
// como_se_juega pass it. jugada_de_camara turns it into a board move when the view is built, so
// the button carries the move for the camera of that build and has to be rebuilt when the camera
// changes.
View<Msg> flecha(const char* glifo, std::uint8_t tecla, const iso::Camara& camara, const Theme& t) {
  return View<Msg>{}
      .size(px(46), px(34))
      .radius(4)
      .background(t.bg_button)
      .hover_background(t.bg_button_hover)
      .align_items(Align::Center)
      .justify_content(Justify::Center)
      .on_click(msg::Jugar{iso::jugada_de_camara(camara, tecla)})
      .role(quorvel_compositor::Role::Button)
      .aria_label(glifo)
      .children(lista(texto(glifo, 15, t.fg_text, 1)));
}

View<Msg> leyenda(const char* glifo, std::string_view linea, Color relleno, std::optional<Color> color_glifo,
                  const Theme& t) {
  View<Msg> insignia = View<Msg>{}.size(px(22), px(22)).radius(4).background(relleno).align_items(Align::Center).justify_content(
      Justify::Center);
  // Without a glyph colour the badge stays a plain swatch and glifo is not drawn at all; the third
  // legend row relies on this.
  if (color_glifo) insignia = std::move(insignia).children(lista(texto(glifo, 14, *color_glifo, 1)));
  return View<Msg>{}
      .row()
      .size(pct(100), px(26))
      .gap(10)
      .align_items(Align::Center)
      .children(lista(std::move(insignia), View<Msg>{}.grow(1).shrink(1).children(
                                               lista(texto(std::string(linea), 11.5f, t.fg_muted).width(pct(100))))));
}

View<Msg> ejemplo_pista(const char* pista, std::array<int, 6> celdas, const char* leyenda_, const Theme& t) {
  std::vector<View<Msg>> cuadros;
  // A nonzero cell is drawn as filled, so {1, 1, 0, 1, 0, 0} shows a run of two, a hole and a
  // single block, which is the clue "2 1".
  for (int c : celdas) cuadros.push_back(View<Msg>{}.size(px(15), px(15)).radius(2).background(c ? t.fg_text : t.bg_panel_alt));
  return View<Msg>{}
      .row()
      .size(pct(100), px(22))
      .gap(8)
      .align_items(Align::Center)
      .children(lista(View<Msg>{}.size(px(34), pct(100)).align_items(Align::Center).children(lista(texto(pista, 12, t.accent, 2).width(pct(100)))),
                      View<Msg>{}.row().gap(2).children(std::move(cuadros)),
                      View<Msg>{}.grow(1).shrink(1).children(lista(texto(leyenda_, 10.5f, t.fg_placeholder)))));
}

// The 36 cells are read row by row: row 2, column 3 is index 2 * 6 + 3 = 15. miniatura_view
// numbers its bits the same way.
View<Msg> figura_view(const brimtal_vozudaz_core::Celdas& celdas, const Theme& t) {
  std::vector<View<Msg>> filas;
  for (int r = 0; r < 6; ++r) {
    std::vector<View<Msg>> fila;
    for (int c = 0; c < 6; ++c) {
      fila.push_back(View<Msg>{}.size(px(14), px(14)).radius(2).background(celdas[r * 6 + c] ? t.accent : t.bg_panel_alt));
    }
    filas.push_back(View<Msg>{}.row().gap(3).children(std::move(fila)));
  }
  return View<Msg>{}.column().gap(3).children(std::move(filas));
}

// Below the seed field: the buttons, the seed's state, the level menu and the floor won.
std::vector<View<Msg>> bajo_la_semilla(const Modelo& m, const Theme& t) {
  // Whatever is read from the model in here needs a matching word in deps_bajo_la_semilla, or the
  // memoised column could go on showing rows built from old values.
  std::vector<View<Msg>> out;
  out.push_back(View<Msg>{}.row().size(pct(100), px(26)).gap(6).children(
      lista(boton("deshacer", msg::Deshacer{}, false, t), boton("siguiente", msg::Siguiente{}, false, t),
            boton("generar", msg::Generar{}, true, t))));
  View<Msg> estado_semilla;
  // The typed text is checked before the session: while the field holds something that is not a
  // seed, that message wins even if the board being played is the one of the day. The number in
  // the message is 2^64 - 1, the largest value a 64-bit seed can hold.
  if (vozudaz_escrita(m).tipo == SemillaEscrita::Tipo::Invalida) {
    estado_semilla = texto("eso no es una vozudaz: numeros nada mas, y hasta 18446744073709551615", 11, t.fg_destructive);
  } else if (m.es_del_dia()) {
    estado_semilla = texto(fmt::format("la vozudaz del dia {}", m.fecha), 11, t.fg_muted);
  } else {
    estado_semilla = texto("vozudaz prestada — no es la del dia", 11, t.fg_placeholder);
  }
  // The invalid-seed sentence is wider than the panel: it wraps, and the box grows to hold
  // its second line rather than clipping the largest number allowed.
  out.push_back(View<Msg>{}.width(pct(100)).min_height(px(20)).children(
      lista(std::move(estado_semilla).width(pct(100)))));
  const auto opciones = opciones_nivel();
  // The level comes from the seed of the running session, not from what is being typed, so an
  // unfinished edit in the field does not move the menu's choice.
  const std::uint32_t nivel = nivel_inicial(m.sesion.vozudaz);
  // A level past the end of the options gives a null item instead of an out-of-range read, and the
  // trigger is still built, with its hint text.
  const quorvel_widget_select::SelectItem* elegido = nivel < opciones.size() ? &opciones[nivel] : nullptr;
  const auto paleta_select = quorvel_widget_select::SelectPalette::from_theme(t);
  out.push_back(View<Msg>{}.row().size(pct(100), px(30)).align_items(Align::Center).children(lista(
      View<Msg>{}.size(px(52), pct(100)).align_items(Align::Center).children(lista(texto("dificultad", 12, t.fg_muted))),
      View<Msg>{}.width(px(0)).grow(1).shrink(1).children(
          lista(quorvel_widget_select::select_trigger_view<Msg>(
              elegido, "en que nivel empieza", m.menu_niveles.has_value(), std::nullopt,
              [](float x, float y, float w) { return Msg{msg::AbrirNiveles{x, y, w}}; }, paleta_select))))));
  // These rows exist only once a floor has been won, so both the presence and the contents of
  // ultimo_ganado count as inputs of this column.
  if (m.ultimo_ganado) {
    out.push_back(espacio(12));
    out.push_back(titulo(fmt::format("piso {} ganado — era esto", m.ultimo_ganado->ganados), t));
    out.push_back(figura_view(m.ultimo_ganado->figura, t));
  }
  return out;
}

// What `bajo_la_semilla` reads.
std::uint64_t deps_bajo_la_semilla(const Modelo& m) {
  // The theme is not hashed itself: panel takes it from traje_de(m.traje), so the traje number
  // stands for all the colours. The typed text enters only as its kind, because the rows do not
  // change between two seeds of the same kind; the seed field itself is drawn outside the memo.
  Palabras h;
  h.u64(m.traje);
  h.u32(static_cast<std::uint32_t>(vozudaz_escrita(m).tipo));
  h.u32(m.es_del_dia());
  h.u32(m.fecha);
  h.u32(nivel_inicial(m.sesion.vozudaz));
  h.u32(m.menu_niveles.has_value());
  // The presence flag goes in ahead of the optional contents, so having no won floor is told apart
  // from having one.
  h.u32(m.ultimo_ganado.has_value());
  if (m.ultimo_ganado) {
    h.banderas(m.ultimo_ganado->figura);
    h.u32(m.ultimo_ganado->ganados);
  }
  return h.valor();
}

std::vector<View<Msg>> la_jugada(const Modelo& m, const Theme& t, bool memorizar) {
  const auto& motor = m.motor();
  // Each floor won is worth 1000 on top of the engine's own score: 3 floors and 250 points show as
  // 3250. The count is widened to 64 bits before the multiplication, so the product is not cut to
  // a narrower type.
  const std::uint64_t puntaje = std::uint64_t{motor.ganados} * 1000 + motor.puntaje;
  std::vector<View<Msg>> out;
  out.push_back(titulo("la corrida", t));
  out.push_back(View<Msg>{}.column().width(pct(100)).gap(2).children(lista(
      dato("piso", std::to_string(motor.piso_n + 1), t.fg_text, t),
      dato("nivel", std::string(motor.nivel().nombre), t.accent, t),
      dato("figura", fmt::format("{} bloques", motor.piso.pistas.celdas_pedidas()), t.fg_muted, t),
      dato("turnos", std::to_string(motor.turnos), motor.turnos < 16 ? t.fg_destructive : t.fg_text, t),
      dato("puntaje", std::to_string(puntaje), t.fg_text, t),
      dato("traje", std::string(figuras::traje_de(m.traje).nombre), t.fg_muted, t))));
  out.push_back(espacio(12));
  out.push_back(titulo("la vozudaz de este tablero", t));
  quorvel_widget_text_input::TextInputPalette paleta;
  paleta.bg = t.bg_input;
  paleta.bg_focus = t.bg_input_focus;
  paleta.border = t.border;
  paleta.border_focus = t.border_focus;
  paleta.text = t.fg_text;
  paleta.placeholder = t.fg_placeholder;
  paleta.caret = t.fg_text;
  paleta.selection = t.bg_selected;
  // Each event of the widget is wrapped in a Campo and sent as a message; the view itself never
  // edits m.campo.
  out.push_back(View<Msg>{}.row().size(pct(100), px(30)).children(lista(quorvel_widget_text_input::text_input_view_full<Msg>(
      m.campo, "(vacia — generar sortea una)", m.foco, paleta, [](TextInputEvent e) { return Campo(std::move(e)); }))));
  if (memorizar) {
    // A column of its own that fills the rest of the panel: its rows start where they would
    // in the panel's column, with the same gap.
    out.push_back(memorizado(View<Msg>{}.width(pct(100)).grow(1).shrink(1), MEMO_BAJO_LA_SEMILLA,
                             deps_bajo_la_semilla(m), [&m, &t] {
                               // The builder holds m and t by reference, so it may run only while
                               // both are alive. The gap of 6 repeats the panel's own gap, which
                               // keeps the spacing equal to that of the direct branch below.
                               return View<Msg>{}.column().width(pct(100)).gap(6).children(bajo_la_semilla(m, t));
                             }));
  } else {
    // Here the rows become direct children of the panel's column, each moved out of the temporary
    // vector that the loop keeps alive.
    for (View<Msg>& v : bajo_la_semilla(m, t)) out.push_back(std::move(v));
  }
  return out;
}

std::vector<View<Msg>> como_se_juega(const Modelo& m, const Theme& t) {
  const figuras::Traje& traje = figuras::traje_de(m.traje);
  // Outside the isometric view the buttons use a default camera, so a rotation left over in
  // m.camara does not turn the arrows of the flat board.
  const iso::Camara camara = m.vista_iso ? m.camara : iso::Camara{};
  std::vector<View<Msg>> out;
  out.push_back(titulo("mover", t));
  // The height is the two button rows and the gap between them: 34 + 6 + 34 = 74. A change to the
  // button height in flecha has to be carried over to the rows and to this sum.
  out.push_back(View<Msg>{}.column().size(pct(100), px(74)).gap(6).children(lista(
      View<Msg>{}.row().size(pct(100), px(34)).justify_content(Justify::Center).children(lista(flecha("↑", 0, camara, t))),
      View<Msg>{}.row().size(pct(100), px(34)).justify_content(Justify::Center).gap(6).children(
          lista(flecha("←", 2, camara, t), flecha("↓", 1, camara, t), flecha("→", 3, camara, t))))));
  out.push_back(espacio(12));
  out.push_back(titulo("como se lee", t));
  // The swatches use the same colour tables as the figures: persona wears PONCHO, bestia picks
  // from TROPA and vellon from VELLON, so a change there shows in the legend too.
  out.push_back(leyenda("◆", traje.leyendas[0], figuras::PONCHO, t.fg_text, t));
  out.push_back(leyenda("○", traje.leyendas[1], figuras::TROPA[2], t.bg_app, t));
  out.push_back(leyenda("■", traje.leyendas[2], figuras::VELLON[0], std::nullopt, t));
  out.push_back(espacio(10));
  out.push_back(View<Msg>{}.size(pct(100), px(66)).children(lista(
      texto("el piso se gana cuando los bloques dibujan la figura que piden las pistas del borde. una pista en color "
            "quiere decir que esa linea cumple — pero cumplir no es estar en el lugar definitivo.",
            11.5f, t.fg_muted)
          .line_height(1.45f)
          .width(pct(100)))));
  out.push_back(titulo("las pistas", t));
  out.push_back(parrafo_corto("cada numero es el LARGO de un grupo pegado, no cuantos hay. el orden manda, el lugar no.", t));
  // The cells are written out by hand next to their clue, and nothing checks one against the
  // other. An edit has to keep the runs equal to the numbers: "1 1" needs two single cells with at
  // least one hole between them.
  out.push_back(ejemplo_pista("2", {1, 1, 0, 0, 0, 0}, "dos pegados", t));
  out.push_back(ejemplo_pista("1 1", {1, 0, 1, 0, 0, 0}, "dos sueltos, con hueco", t));
  out.push_back(ejemplo_pista("2 1", {1, 1, 0, 1, 0, 0}, "primero el 2, despues el 1", t));
  out.push_back(View<Msg>{}.size(pct(100), px(20)).children(lista(texto(std::string(traje.titulo), 11, t.fg_placeholder))));
  return out;
}

View<Msg> fila_historial(const brimtal_vozudaz_core::Intento& i, bool actual, const Theme& t) {
  // The level is worked out again from the seed, so the entry does not have to supply it and the
  // row names the same level that the menu shows for that seed.
  const auto& nivel = brimtal_vozudaz_core::generador::nivel_de(nivel_inicial(i.vozudaz));
  View<Msg> linea1;
  // Boards with at least one floor won get the accent colour and a count, with the plural s left
  // off for exactly one; the rest are muted and say that none was won.
  if (i.ganados > 0) {
    linea1 = texto(fmt::format("{} · {} piso{}", nivel.nombre, i.ganados, i.ganados == 1 ? "" : "s"), 11.5f, t.accent);
  } else {
    linea1 = texto(fmt::format("{} · sin sacar", nivel.nombre), 11.5f, t.fg_muted);
  }
  // The day is the last two decimal digits and the month the two before them: a value ending in
  // 1231 gives day 31 and month 12, printed as 31/12. Both are padded to two digits.
  const std::uint32_t dia = i.ultimo_dia % 100, mes = i.ultimo_dia / 100 % 100;
  // The fixed row height is what lets lista_de_mundos get the height of the whole list from the
  // number of rows alone. Text that needs more room means changing ALTO_FILA_MUNDO, not just this
  // row.
  View<Msg> fila = View<Msg>{}
                       .row()
                       .size(pct(100), px(ALTO_FILA_MUNDO))
                       .padding_sides(0, 6, 0, 6)
                       .gap(8)
                       .align_items(Align::Center)
                       .radius(4)
                       .hover_background(t.bg_row_hover)
                       .on_click(msg::ElegirVozudaz{i.vozudaz})
                       .role(quorvel_compositor::Role::Button)
                       .children(lista(
                           miniatura_view(i.miniatura, t),
                           View<Msg>{}.column().width(px(0)).grow(1).shrink(1).justify_content(Justify::Center).children(lista(
                               View<Msg>{}.size(pct(100), px(16)).children(lista(std::move(linea1))),
                               View<Msg>{}.size(pct(100), px(15)).children(lista(
                                   texto(fmt::format("{:02}/{:02} · {} reintento{}", dia, mes, i.reintentos,
                                                     i.reintentos == 1 ? "" : "s"),
                                         11, t.fg_placeholder))),
                               View<Msg>{}.size(pct(100), px(14)).children(
                                   lista(texto(std::to_string(i.vozudaz), 10, t.fg_placeholder)))))));
  if (actual) fila = std::move(fila).background(t.bg_row_hover).border(1, t.accent);
  return fila;
}

// The history rows in a box that takes the rest of the panel's height, clips them and scrolls
// them with the wheel. The box learns its height from the layout (a layout builder), keeps the
// offset within it for this frame and tells the model, whose wheel handling keeps the offset
// within it from then on.
View<Msg> lista_de_mundos(const Modelo& m, const Theme& t) {
  const auto& intentos = m.historial.intentos;
  // At most FILAS_DE_HISTORIAL entries are copied, from the front of the history; the min keeps
  // the end iterator inside a shorter one. They are copies because the layout builder runs later
  // and must not depend on the model still being there.
  std::vector<brimtal_vozudaz_core::Intento> filas(intentos.begin(),
                                                   intentos.begin() + std::ptrdiff_t(std::min(intentos.size(), FILAS_DE_HISTORIAL)));
  return View<Msg>{}
      .column()
      .width(pct(100))
      .height(px(0))
      .grow(1)
      .shrink(1)
      .clip(true)
      .on_scroll([](float, float dy) -> std::optional<Msg> { return msg::DesplazarMundos{dy}; })
      .layout_builder([filas = std::move(filas), actual = m.sesion.vozudaz, pedido = m.desplazamiento_mundos,
                       alto = m.alto_mundos, t](quorvel_compositor::Constraints c) {
        alto.escribir(c.h);
        // The requested offset may be out of date, for instance after the panel got taller, so it
        // is limited again with the height of this layout before the rows are placed.
        const float y = quorvel_widget_scroll::clamp_offset(pedido, alto_de_mundos(filas.size()), c.h);
        std::vector<View<Msg>> hijos;
        hijos.reserve(filas.size());
        for (const auto& i : filas) hijos.push_back(fila_historial(i, i.vozudaz == actual, t));
        return View<Msg>{}
            .column()
            .width(pct(100))
            .gap(HUECO_FILAS_MUNDOS)
            .margin_sides(-y, 0, 0, 0)
            .children(std::move(hijos));
      });
}

std::vector<View<Msg>> los_mundos(const Modelo& m, const Theme& t) {
  std::vector<View<Msg>> out;
  out.push_back(titulo("los mundos que intentaste", t));
  // With no history the panel shows only the explanation and leaves before the scrolling box is
  // built, so no height is reported in that case.
  if (m.historial.intentos.empty()) {
    out.push_back(parrafo_corto(
        "todavia ninguno. cada tablero que generes queda anotado aca, con su fecha, cuantas veces lo reiniciaste y si "
        "lo sacaste.",
        t));
    return out;
  }
  out.push_back(parrafo_corto("clickea una fila para volver a ese mundo. la vozudaz lleva adentro su dificultad.", t));
  out.push_back(lista_de_mundos(m, t));
  return out;
}

}  // namespace

View<Msg> miniatura_view(const brimtal_vozudaz_core::Miniatura& mini, const Theme& t) {
  const Color fondo = t.bg_app, figura = t.fg_placeholder.multiply_alpha(0.3f), vacia = t.border.multiply_alpha(0.18f);
  const Color enemigo = t.fg_text;
  // The painter keeps its own copies of the board and the colours, so it does not depend on mini
  // or the theme outliving this call.
  return View<Msg>{}.size(px(44), px(44)).paint_with(
      [mini, fondo, figura, vacia, enemigo](vector::Scene& scene, quorvel_text::Typesetter&, PaintRect r) {
        const vector::Affine id = vector::Affine::identity();
        // The drawing uses the largest square that fits, measured from the top left corner, and f
        // is a sixth of its side: 44 px gives cells of about 7.33.
        const double s = std::min(r.w, r.h), f = s / 6;
        const auto lleno = [&](const auto& forma, Color c) {
          scene.fill(vector::FillRule::NonZero, id, c, std::nullopt, forma);
        };
        // The corner radius is 3 but never more than half the side, so a very small square still
        // gets a valid shape.
        lleno(vector::RoundedRect::create({r.x, r.y, r.x + 6 * f, r.y + 6 * f}, std::min(6 * f / 2, 3.0)), fondo);
        for (int fila = 0; fila < 6; ++fila) {
          for (int col = 0; col < 6; ++col) {
            const int bit = fila * 6 + col;
            // Half a pixel is taken off every side, which leaves a 1 px line of background between
            // neighbours: at 44 px a cell is painted about 6.33 wide.
            const vector::Rect celda{r.x + col * f + 0.5, r.y + fila * f + 0.5, r.x + (col + 1) * f - 0.5,
                                     r.y + (fila + 1) * f - 0.5};
            // figura and enemigos are masks with one bit per cell, row by row, so they need at
            // least 36 bits; the shift brings the cell's bit down to position 0.
            lleno(celda, (mini.figura >> bit) & 1 ? figura : vacia);
            if ((mini.enemigos >> bit) & 1) lleno(celda.inset(0.22 * f), enemigo);
            // jugador is a cell index, not a mask, so a value outside 0 to 35 draws no player. The
            // mark is painted last in its cell and stays on top of an enemy there.
            if (mini.jugador == bit) {
              const vector::Rect p = celda.inset(0.18 * f);
              lleno(vector::RoundedRect::create(p, std::min(std::min(p.width(), p.height()) / 2, 1.5)), figuras::PONCHO);
            }
          }
        }
      });
}

namespace {

View<Msg> panel(const Modelo& m, bool memorizar) {
  // The whole panel takes its colours from this one theme, which is why the traje number is enough
  // to tell the memo that they changed.
  const Theme& t = figuras::traje_de(m.traje).tema;
  std::vector<View<Msg>> hijos;
  switch (m.diente) {
    case Diente::LaJugada:
      hijos = la_jugada(m, t, memorizar);
      break;
    case Diente::ComoSeJuega:
      hijos = como_se_juega(m, t);
      break;
    // Any other tab value falls through to the history, so a new Diente needs its own case here or
    // it will show that list.
    default:
      hijos = los_mundos(m, t);
      break;
  }
  return View<Msg>{}
      .column()
      .size(px(340), pct(100))
      .padding_sides(12, 16, 12, 16)
      .gap(6)
      .radius(12)
      .background(t.bg_panel)
      .clip(true)  // the same as the board's area: nothing paints past the frame
      // Each tab's content is other nodes: an assistive tool is told the last tab's are gone.
      .key(static_cast<std::uint64_t>(m.diente))
      .children(std::move(hijos));
}

}  // namespace

// Both entry points build the same panel; the flag matters only in the tab of the current run,
// where it decides whether the seed controls go through the memo.
View<Msg> costado(const Modelo& m) { return panel(m, false); }
View<Msg> costado_memorizado(const Modelo& m) { return panel(m, true); }

}  // namespace brimtal_vozudaz_quorvel
