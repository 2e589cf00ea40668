/*
 * Builds the window's view tree from a Modelo, and builds it afresh on each call. view() stacks
 * the board row, an optional banner and the footer in a column, while overlay() separately yields
 * the floating menu, if one is open. Clicks come back as messages carrying a move, a tooth or a
 * level index. The rail and the footer go through memorizado with a fingerprint of the model
 * fields their builders read, so a builder and its fingerprint must change together.
 */
#include "brimtal_vozudaz_quorvel/pantalla.hpp"

#include "brimtal_vozudaz_quorvel/costado.hpp"
#include "brimtal_vozudaz_quorvel/figuras.hpp"
#include "brimtal_vozudaz_quorvel/tablero.hpp"
#include "lista.hpp"
#include "memorizado.hpp"
#include "palabras.hpp"

#include <brimtal_vozudaz_cli/frase.hpp>
#include <banner/banner.hpp>
#include <brimtal_vozudaz_core/generador.hpp>
#include <context_menu/context_menu.hpp>
#include <dock_rail/dock_rail.hpp>
#include <edit_menu/menu.hpp>

#include <fmt/format.h>

namespace brimtal_vozudaz_quorvel {

namespace {

using quorvel_compositor::Align;
using quorvel_compositor::Justify;
using quorvel_compositor::PaintRect;
using quorvel_compositor::pct;
using quorvel_compositor::px;
using quorvel_theme::Theme;
using vector::Color;


const Theme& tema_de(const Modelo& m) { return figuras::traje_de(m.traje).tema; }

// Puts the separator between numbers only: {2, 1} with a space gives "2 1". An empty clue gives an
// empty string, which caja_pista takes as having no text.
std::string unidos(const brimtal_vozudaz_core::Pista& pista, char separador) {
  std::string s;
  for (std::size_t i = 0; i < pista.size(); ++i) {
    if (i > 0) s += separador;
    s += std::to_string(pista[i]);
  }
  return s;
}

// The box keeps its fixed size and never shrinks, even without text, so a line with no clue still
// holds its place and the grid stays aligned. The text node grows to the box's width, which gives
// the alignment room to act.
View<Msg> caja_pista(float ancho, float alto, std::string texto, std::uint8_t alineacion, Color color) {
  View<Msg> caja = View<Msg>{}
                       .row()
                       .size(px(ancho), px(alto))
                       .shrink(0)
                       .padding_sides(0, 8, 0, 6)
                       .align_items(Align::Center)
                       .justify_content(Justify::Center);
  if (texto.empty()) return caja;
  return std::move(caja).children(lista(View<Msg>{}.grow(1).text_aligned(std::move(texto), 15, color, alineacion)));
}

// One 56-pixel cell of the flat board. The look is settled first and the click afterwards, so a
// neighbour of the player stays clickable whatever it holds.
View<Msg> celda_plana(const Modelo& m, std::uint8_t x, std::uint8_t y) {
  const Theme& t = tema_de(m);
  const auto& piso = m.motor().piso;
  View<Msg> celda = View<Msg>{}
                        .size(px(56), px(56))
                        .grow(0)
                        .shrink(0)
                        .align_items(Align::Center)
                        .justify_content(Justify::Center);
  // The first match wins: the player, then a frozen piece, then a moving one, then bare floor. A
  // cell is therefore drawn with one figure at most.
  if (piso.jugador.x == x && piso.jugador.y == y) {
    celda = std::move(celda).background(t.accent).radius(8).children(
        lista(View<Msg>{}.text("◆", 26, t.bg_app).font_weight(400).line_height(1.2f)));
  } else if (piso.congelado_en(x, y)) {
    // The corner radius comes from the costume's desorden, so frozen blocks change shape with the
    // costume.
    celda = std::move(celda).background(t.fg_text).radius(figuras::traje_de(m.traje).desorden);
  } else if (piso.movil_en(x, y)) {
    celda = std::move(celda).background(t.bg_panel_alt).radius(4).children(
        lista(View<Msg>{}.size(px(34.72f), px(34.72f)).radius(17.36).background(t.fg_muted)));
  } else {
    celda = std::move(celda).background(t.bg_panel_alt).radius(4);
  }
  // The four neighbours of the player take a click towards them.
  const int dx = int{x} - piso.jugador.x, dy = int{y} - piso.jugador.y;
  // Moves are numbered 0 up, 1 down, 2 left, 3 right, with y growing downwards. With the player at
  // (2, 3), cell (2, 2) has dx 0 and dy -1 and sends move 0. Diagonals, distant cells and the
  // player's own cell stay empty and get no click.
  std::optional<std::uint8_t> jugada;
  if (dx == 0 && dy == -1) jugada = 0;
  if (dx == 0 && dy == 1) jugada = 1;
  if (dx == -1 && dy == 0) jugada = 2;
  if (dx == 1 && dy == 0) jugada = 3;
  if (jugada) celda = std::move(celda).hover_background(t.bg_row_hover).on_click(msg::Jugar{*jugada});
  return celda;
}

// Strokes 1.3 wide, round joins and caps, in fractions of the painted rectangle.
void pintar_glifo(vector::Scene& scene, PaintRect r, Diente diente, Color color) {
  const vector::Affine id = vector::Affine::identity();
  // Maps fractions to absolute coordinates: in a 20-pixel square, 0.2 to 0.8 spans 4 to 16 pixels
  // from its corner. The stroke width is not scaled, so outlines look relatively heavier in a
  // smaller glyph.
  const auto rect = [&](double x0, double y0, double x1, double y1) {
    return vector::Rect{r.x + x0 * r.w, r.y + y0 * r.h, r.x + x1 * r.w, r.y + y1 * r.h};
  };
  vector::Stroke trazo;
  trazo.width = 1.3;
  const auto contorno = [&](vector::Rect q) { scene.stroke(trazo, id, color, std::nullopt, vector::BezPath::from_rect(q)); };
  const auto lleno = [&](vector::Rect q) { scene.fill(vector::FillRule::NonZero, id, color, std::nullopt, q); };
  switch (diente) {
    case Diente::LaJugada:
      contorno(rect(0.2, 0.2, 0.8, 0.8));
      lleno(rect(0.3, 0.32, 0.7, 0.38));
      lleno(rect(0.3, 0.48, 0.7, 0.54));
      lleno(rect(0.3, 0.64, 0.7, 0.70));
      break;
    case Diente::ComoSeJuega:
      contorno(rect(0.16, 0.26, 0.48, 0.76));
      contorno(rect(0.52, 0.26, 0.84, 0.76));
      break;
    default:
      // Three rows of a bullet and a bar. Each array holds the bullet's top and bottom, then the
      // bar's: 0.28 to 0.38 and 0.30 to 0.36 share the centre 0.33, so the bar lines up with the
      // middle of its bullet.
      for (const auto [b0, b1, r0, r1] : {std::array{0.28, 0.38, 0.30, 0.36}, std::array{0.47, 0.57, 0.49, 0.55},
                                           std::array{0.66, 0.76, 0.68, 0.74}}) {
        lleno(rect(0.2, b0, 0.3, b1));
        lleno(rect(0.38, r0, 0.8, r1));
      }
      break;
  }
}

struct Pestana {
  Diente diente;
  const char* etiqueta;
};
// The array order is the order of the teeth on the rail. Clicks are told apart by the Diente value
// and not by position, so reordering the entries does not change what each one opens.
constexpr std::array<Pestana, 3> PESTANAS{{{Diente::LaJugada, "la jugada"},
                                            {Diente::ComoSeJuega, "como se juega"},
                                            {Diente::LosMundos, "los mundos que intentaste"}}};

}  // namespace

// A full-width strip 44 pixels high. In view() the board row gives up that height whenever a
// banner appears.
View<Msg> envolver(View<Msg> hijo) {
  return View<Msg>{}.row().size(pct(100), px(44)).padding_sides(0, 24, 6, 24).children(lista(std::move(hijo)));
}

// The painter runs later, after this function has returned, so it captures the tooth and the
// colour by value.
View<Msg> glifo_diente(Diente diente, float tamano, Color color) {
  return View<Msg>{}.size(px(tamano), px(tamano)).paint_with(
      [diente, color](vector::Scene& scene, quorvel_text::Typesetter&, PaintRect r) {
        pintar_glifo(scene, r, diente, color);
      });
}

// Keeps the order of NIVELES, because overlay() passes the picked row's index straight to
// ElegirNivel.
std::vector<quorvel_widget_select::SelectItem> opciones_nivel() {
  std::vector<quorvel_widget_select::SelectItem> out;
  for (const auto& n : brimtal_vozudaz_core::generador::NIVELES) out.push_back({.label = std::string(n.nombre)});
  return out;
}

// A grid of seven by seven boxes: the column clues on top, the row clues at the left and an empty
// 88-pixel corner where they meet. Each side measures 88 + 6 * 56 + 6 * 6 = 460 pixels.
View<Msg> tablero_plano(const Modelo& m) {
  const Theme& t = tema_de(m);
  const auto& piso = m.motor().piso;
  const auto resonancia = m.motor().resonancia();
  // A clue list shorter than six yields an empty clue instead of a read past its end. The result
  // is a value because the fallback is a temporary.
  const auto pista = [](const std::vector<brimtal_vozudaz_core::Pista>& v, std::size_t i) {
    return i < v.size() ? v[i] : brimtal_vozudaz_core::Pista{};
  };
  std::vector<View<Msg>> cabecera;
  cabecera.push_back(View<Msg>{}.size(px(88), px(88)).shrink(0));
  for (std::size_t x = 0; x < 6; ++x) {
    // Column clues are stacked one number to a line, so {2, 1} takes two lines in the tall box,
    // while row clues run along one line. A line that resonates takes the accent colour.
    cabecera.push_back(caja_pista(56, 88, unidos(pista(piso.pistas.columnas, x), '\n'), 1,
                                  resonancia.columnas[x] ? t.accent : t.fg_muted));
  }
  std::vector<View<Msg>> filas;
  filas.push_back(View<Msg>{}.row().gap(6).children(std::move(cabecera)));
  for (std::uint8_t y = 0; y < 6; ++y) {
    std::vector<View<Msg>> fila;
    fila.push_back(
        caja_pista(88, 56, unidos(pista(piso.pistas.filas, y), ' '), 2, resonancia.filas[y] ? t.accent : t.fg_muted));
    for (std::uint8_t x = 0; x < 6; ++x) fila.push_back(celda_plana(m, x, y));
    filas.push_back(View<Msg>{}.row().gap(6).children(std::move(fila)));
  }
  return View<Msg>{}.column().gap(6).grow(0).shrink(0).children(std::move(filas));
}

// Shows one message at most, in order of weight: the end of the match, then the first warning,
// then the error text. With none of them it returns nothing and view() adds no strip.
std::optional<View<Msg>> banner(const Modelo& m) {
  const auto& motor = m.motor();
  if (motor.terminada) {
    // Each won floor counts 1000 on top of the points: 3 floors and 250 points show 3250. The
    // count is widened to 64 bits before the multiplication so the product is not computed in a
    // narrower type.
    const std::uint64_t puntaje = std::uint64_t{motor.ganados} * 1000 + motor.puntaje;
    return envolver(quorvel_widget_banner::banner_view<Msg>(
        2, fmt::format("se acabaron los turnos · {} pisos ganados · puntaje {}", motor.ganados, puntaje)));
  }
  // A dead-end warning hides the text of a refused move.
  const auto& avisos = m.avisos();
  if (!avisos.empty()) return envolver(quorvel_widget_banner::banner_view<Msg>(3, brimtal_vozudaz_cli::frase(avisos.front())));
  if (m.error) return envolver(quorvel_widget_banner::banner_view<Msg>(0, std::string(*m.error)));
  return std::nullopt;
}

// Reads the costume, the view mode, the origin, the date, the author and the status. Those same
// fields are hashed into deps_pie in view(); another field read here has to be added there, or the
// footer would keep showing its old text.
View<Msg> pie(const Modelo& m) {
  const Theme& t = tema_de(m);
  const std::string_view origen = m.origen == 0 ? "identidad veska" : "identidad local del juego";
  const std::string estado = m.estado ? *m.estado : fmt::format("score del {} sin jugadas todavia", m.fecha);
  return View<Msg>{}
      .row()
      .size(pct(100), px(30))
      .padding_sides(0, 24, 0, 24)
      .gap(16)
      .align_items(Align::Center)
      .background(t.bg_panel)
      .children(lista(
          View<Msg>{}
              .width(pct(0))
              .height(pct(100))
              .grow(1)
              .shrink(1)
              .align_items(Align::Center)
              // The help is wider than its box at the window's size: it wraps onto a second line
              // rather than running under the author line.
              .children(lista(View<Msg>{}
                                  .width(pct(100))
                                  .text_aligned(std::string(m.vista_iso ? textos::AYUDA_ISO : textos::AYUDA_PLANA),
                                                11, t.fg_muted, 0))),
          View<Msg>{}
              .size(px(520), pct(100))
              .grow(0)
              .shrink(0)
              .align_items(Align::Center)
              .children(lista(View<Msg>{}.width(pct(100)).text_aligned(
                  fmt::format("autor {} ({}) · {}", m.autor, origen, estado), 11, t.fg_placeholder, 2)))));
}

View<Msg> dientes_costado(const Modelo& m) {
  const Theme& t = tema_de(m);
  std::vector<quorvel_widget_dock_rail::DockRailItem> items;
  for (const Pestana& p : PESTANAS) {
    // A tooth is lit only while the panel is open, so closing the panel clears the mark even
    // though m.diente keeps its value.
    items.push_back({.label = std::string(p.etiqueta),
                     .id = static_cast<std::uint64_t>(p.diente),
                     .selected = m.panel && m.diente == p.diente});
  }
  // The item id is the Diente value in both directions: it picks the glyph to draw and is cast
  // back when a tooth is clicked. The last callback yields no message for any id.
  return quorvel_widget_dock_rail::dock_rail_view_side<Msg>(
      items, 26, quorvel_widget_dock_rail::DockRailPalette::from_theme(t),
      [&t](const quorvel_widget_dock_rail::DockRailItem& it) {
        return glifo_diente(static_cast<Diente>(it.id), 20, it.selected ? t.accent : t.fg_muted);
      },
      [](std::uint64_t id) { return Msg{msg::ElegirDiente{static_cast<Diente>(id)}}; },
      [](std::uint64_t) -> std::optional<Msg> { return std::nullopt; });
}

View<Msg> view(const Modelo& m) {
  const Theme& t = tema_de(m);
  std::vector<View<Msg>> cuerpo;
  cuerpo.push_back(View<Msg>{}
                       .width(pct(0))
                       .height(pct(100))
                       .grow(1)
                       .shrink(1)
                       .align_items(Align::Center)
                       .justify_content(Justify::Center)
                       .children(lista(m.vista_iso ? iso::tablero_iso(m) : tablero_plano(m))));
  // The rail, the panel and the footer change far less often than the board and the 30 Hz
  // tick: each is built again only when what it shows changed.
  const auto riel = [&m] {
    return View<Msg>{}
        .size(px(26), pct(100))
        .grow(0)
        .shrink(0)
        .align_items(Align::Center)
        .justify_content(Justify::Center)
        .children(lista(dientes_costado(m)));
  };
  // These are the inputs of dientes_costado. Without m.panel the memoised rail would keep a tooth
  // lit after the panel closed.
  Palabras deps_riel;
  deps_riel.u64(m.traje);
  deps_riel.u32(m.panel);
  deps_riel.u32(static_cast<std::uint32_t>(m.diente));
  cuerpo.push_back(memorizado(View<Msg>{}.size(px(26), pct(100)).grow(0).shrink(0), MEMO_RIEL, deps_riel.valor(), riel));
  if (m.panel) cuerpo.push_back(costado_memorizado(m));

  std::vector<View<Msg>> raiz;
  // Zero height with grow 1 makes this row take what the fixed strips leave: in a window 800 high
  // without a banner, 770 pixels remain above the 30-pixel footer.
  raiz.push_back(View<Msg>{}
                     .row()
                     .width(pct(100))
                     .height(px(0))
                     .grow(1)
                     .shrink(1)
                     .padding_sides(16, 24, 8, 24)
                     .gap(24)
                     .children(std::move(cuerpo)));
  if (auto b = banner(m)) raiz.push_back(std::move(*b));
  Palabras deps_pie;
  deps_pie.u64(m.traje);
  deps_pie.u32(m.vista_iso);
  deps_pie.u32(m.origen);
  deps_pie.u32(m.fecha);
  deps_pie.texto(m.autor);
  // Whether there is a status is hashed before its text, so a missing status and an empty one give
  // different word sequences. The footer shows different things for the two.
  deps_pie.u32(m.estado.has_value());
  if (m.estado) deps_pie.texto(*m.estado);
  raiz.push_back(memorizado(View<Msg>{}.size(pct(100), px(30)), MEMO_PIE, deps_pie.valor(), [&m] { return pie(m); }));
  return View<Msg>{}.column().size(pct(100), pct(100)).background(t.bg_app).children(std::move(raiz));
}

std::optional<View<Msg>> overlay(const Modelo& m, float ancho, float alto) {
  // Asked for every frame, menu or not: a menu opened from this frame is anchored in it.
  m.ventana.escribir(ancho, alto);
  const Theme& t = tema_de(m);
  // The level menu comes first: while it is open, the edit menu is not built, even if both are
  // set.
  if (m.menu_niveles) {
    const auto filas = opciones_nivel();
    // The identity list 0, 1, 2 and so on: every level is visible, and a row's position equals its
    // level index.
    std::vector<std::size_t> visibles(filas.size());
    for (std::size_t i = 0; i < visibles.size(); ++i) visibles[i] = i;
    const std::array<std::size_t, 1> elegida{nivel_inicial(m.sesion.vozudaz)};
    const auto paleta = quorvel_widget_select::SelectPalette::from_theme(t);
    quorvel_widget_select::SelectMenuSpec<Msg> spec{
        .state = quorvel_widget_select::SelectReady{filas},
        .on_pick = std::make_shared<const std::function<Msg(std::size_t)>>(
            [](std::size_t i) { return ElegirNivel(i); }),
        .on_close = msg::CerrarNiveles{},
        .visible = visibles,
        .selected = elegida,
        .palette = paleta,
        .anchor_x = m.menu_niveles->x_en(ancho),
        .anchor_y = m.menu_niveles->y,
        .viewport_w = ancho,
        .viewport_h = alto,
        .width = m.menu_niveles->ancho,
        .appear = 1,
    };
    return quorvel_widget_select::select_menu_view<Msg>(spec);
  }
  // The stored x is resolved against the present width through x_en, while y is used as stored, so
  // the anchor is worked out again on each call.
  if (m.menu_edicion) {
    const auto menu = quorvel_widget_edit_menu::edit_context_menu<Msg>(
        m.menu_edicion->x_en(ancho), m.menu_edicion->y, ancho, alto, t, quorvel_widget_edit_menu::EditFlags::from_editor(m.campo.editor, false),
        [](quorvel_widget_edit_menu::EditAction a) { return MenuEdicion(static_cast<std::uint8_t>(a)); }, Msg{msg::CerrarMenuEdicion{}});
    return quorvel_widget_context_menu::context_menu_view_ex<Msg>(menu, quorvel_widget_context_menu::ContextMenuOpts<Msg>{});
  }
  return std::nullopt;
}

}  // namespace brimtal_vozudaz_quorvel
