/*
 * Checks what the screen's parts show for a given model and which messages their controls carry.
 * Most tests change the model, build one part (banner, panel, footer, flat board, rail or overlay)
 * and search the resulting view tree for texts, roles and clickable nodes. The rail's glyphs are
 * rasterized and probed by pixel. The last tests compare fingerprints of painted scenes, to show
 * that parts kept between frames paint the same as parts built afresh.
 */
#include "apoyo.hpp"
#include "arbol.hpp"
#include "brimtal_vozudaz_quorvel/costado.hpp"
#include "brimtal_vozudaz_quorvel/figuras.hpp"
#include "brimtal_vozudaz_quorvel/pantalla.hpp"

#include <brimtal_vozudaz_cli/frase.hpp>
#include <quorvel_compositor/frame.hpp>
#include <quorvel_compositor/render/rango.hpp>
#include <quorvel_compositor/testing/test_mount.hpp>
#include <quorvel_raster/huella.hpp>
#include <quorvel_ui/app.hpp>
#include <vector/rasterizer.hpp>

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace brimtal_vozudaz_quorvel;
using apoyo::enviar;
using arbol::contiene;
using quorvel_compositor::Role;

// Each test gets its own fixture and so its own model, which it may change freely. tema() looks
// the theme up from the model's present outfit on every call.
class Pantalla : public apoyo::EnCarpeta {
 protected:
  Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
  const quorvel_theme::Theme& tema() const { return figuras::traje_de(m.traje).tema; }
};

// Keeps the outcomes apart: nothing when there is no banner, "?" when the banner does not hold
// exactly one alert, and an empty text when the alert has no label.
std::optional<std::string> texto_del_banner(const Modelo& m) {
  const auto b = banner(m);
  if (!b) return std::nullopt;
  const auto alertas = arbol::con_rol(*b, Role::Alert);
  if (alertas.size() != 1) return "?";
  return std::string(alertas[0]->semantics()->label ? *alertas[0]->semantics()->label : "");
}

TEST_F(Pantalla, BannerPrecedence) {
  EXPECT_FALSE(texto_del_banner(m));
  m.error = textos::RECHAZADA;
  EXPECT_EQ(texto_del_banner(m), std::string(textos::RECHAZADA));
  // The run starts with 120 turns, and twelve plays of move 5 use them up.
  for (int i = 0; i < 12; ++i) m = enviar(std::move(m), msg::Jugar{5});
  // Set again after the plays, so that the error and the end of the run hold together whatever the
  // plays did to the error.
  m.error = textos::RECHAZADA;
  EXPECT_EQ(texto_del_banner(m), "se acabaron los turnos · 0 pisos ganados · puntaje 0");
}

// While the board reports a dead end its warning takes the banner, hiding a refused move's
// text; once the dead end is gone the error shows again.
TEST_F(Pantalla, ADeadEndWarningHidesTheErrorText) {
  m.error = textos::RECHAZADA;
  // A reference into the model: the floor is edited in place, with no message sent, and the banner
  // must follow the board as it now stands.
  auto& piso = m.sesion.motor.piso;
  // A copy, since the slot is overwritten below and has to be put back for the second half of the
  // test.
  const auto antes = piso.enemigos.front();
  // A block frozen outside the figure is a dead end.
  for (std::size_t c = 0; c < brimtal_vozudaz_core::CELDAS; ++c) {
    // Takes the first cell that is outside the figure, unoccupied and not the player's, so the
    // frozen block overlaps nothing.
    const auto pos = brimtal_vozudaz_core::Pos::de_celda(c);
    if (piso.figura[c] || piso.ocupada(pos.x, pos.y) || pos == piso.jugador) continue;
    piso.enemigos.front() = brimtal_vozudaz_core::Enemigo{pos, true};
    break;
  }
  const auto avisos = m.motor().avisos();
  ASSERT_FALSE(avisos.empty());
  EXPECT_EQ(texto_del_banner(m), brimtal_vozudaz_cli::frase(avisos.front()));
  piso.enemigos.front() = antes;
  ASSERT_TRUE(m.motor().avisos().empty());
  EXPECT_EQ(texto_del_banner(m), std::string(textos::RECHAZADA));
}

// The rail's three glyphs, each checked where its drawing has ink and where it has none.
TEST_F(Pantalla, RailTabGlyphs) {
  // Positions are fractions of the glyph's square, so they do not depend on the size it is drawn
  // at.
  struct Punto {
    double x, y;
    bool tinta;
  };
  struct Caso {
    Diente diente;
    std::vector<Punto> puntos;
  };
  const Caso casos[] = {
      // The square's outline, its three bars and the gaps between them.
      {Diente::LaJugada, {{0.2, 0.5, true}, {0.5, 0.35, true}, {0.5, 0.51, true}, {0.5, 0.67, true},
                          {0.5, 0.43, false}, {0.5, 0.26, false}, {0.1, 0.5, false}}},
      // Two pages with a gap between them.
      {Diente::ComoSeJuega, {{0.16, 0.5, true}, {0.84, 0.5, true}, {0.32, 0.26, true}, {0.5, 0.5, false},
                             {0.32, 0.5, false}}},
      // Three bullets and bars.
      {Diente::LosMundos, {{0.25, 0.33, true}, {0.6, 0.33, true}, {0.25, 0.71, true}, {0.34, 0.33, false},
                           {0.6, 0.43, false}, {0.25, 0.43, false}}},
  };
  // At 100 pixels a side a fraction reads as a pixel: 0.35 falls on pixel 35. The drawing fills
  // the rectangle passed to it, not the 20 given to glifo_diente.
  constexpr std::uint32_t LADO = 100;
  constexpr float L = LADO;
  for (const Caso& c : casos) {
    const View<Msg> g = glifo_diente(c.diente, 20, vector::Color{1, 1, 1, 1});
    ASSERT_TRUE(g.paint_with());
    vector::Scene scene;
    (*g.paint_with())(scene, quorvel_compositor::testing::shared_typesetter(), {0, 0, L, L});
    vector::Rasterizer rasterizer;
    vector::Pixmap pixmap;
    ASSERT_TRUE(rasterizer.render(scene, {.base_color = {0, 0, 0, 1}, .width = LADO, .height = LADO}, pixmap));
    for (const Punto& p : c.puntos) {
      const auto* px = pixmap.pixel(static_cast<std::uint32_t>(p.x * LADO), static_cast<std::uint32_t>(p.y * LADO));
      // The glyph is white on black, so one channel is enough; a blended edge pixel counts as ink
      // only above half brightness.
      EXPECT_EQ(px[0] > 128, p.tinta) << "tab " << static_cast<int>(c.diente) << " at (" << p.x << ", " << p.y << ")";
    }
  }
}

TEST_F(Pantalla, PanelButtonsSendTheirMessages) {
  const View<Msg> c = costado(m);
  struct Caso {
    const char* nombre;
    std::size_t variante;
  };
  // Only the kind of message is compared, through its index in the variant.
  for (const Caso b : {Caso{"deshacer", Msg{msg::Deshacer{}}.index()}, Caso{"siguiente", Msg{msg::Siguiente{}}.index()},
                       Caso{"generar", Msg{msg::Generar{}}.index()}}) {
    const auto* boton = arbol::clicable_con(c, b.nombre);
    ASSERT_TRUE(boton) << b.nombre;
    EXPECT_EQ(boton->on_click()->index(), b.variante) << b.nombre;
  }
}

TEST_F(Pantalla, FooterFollowsTheViewModeAndTheSave) {
  View<Msg> p = pie(m);
  EXPECT_TRUE(contiene(p, textos::AYUDA_ISO));
  EXPECT_TRUE(contiene(p, "autor " + m.autor + " (identidad local del juego) · score del 20250101 sin jugadas todavia"));
  m.vista_iso = false;
  // Origin 0 changes how the footer names the identity, from the game's local one to veska.
  m.origen = 0;
  m = enviar(std::move(m), msg::Jugar{4});
  p = pie(m);
  EXPECT_TRUE(contiene(p, textos::AYUDA_PLANA));
  // The 147 is what the footer reports after a single move; if that size changes, this literal has
  // to change with it.
  EXPECT_TRUE(contiene(p, "autor " + m.autor + " (identidad veska) · s.obj · 1 jugadas · 147 bytes"));
}

TEST_F(Pantalla, FlatBoardNeighboursSendTheMoveTowardsThem) {
  const View<Msg> plano = tablero_plano(m);
  // Header row, then six rows of a clue box and six cells.
  ASSERT_EQ(plano.children().size(), 7u);
  const auto p = m.motor().piso.jugador;
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      // The first child of the board is the header row and the first child of a row is its clue
      // box, hence the + 1 on both indices.
      const auto& celda = plano.children()[y + 1].children()[x + 1];
      // Moves 0 to 3 are up, down, left and right. With the player at (2, 3), cell (2, 2) must
      // send 0 and cell (3, 3) must send 3, whatever stands on them. All other cells, the player's
      // own included, must not be clickable.
      std::optional<std::uint8_t> esperado;
      if (x == p.x && y == p.y - 1) esperado = 0;
      if (x == p.x && y == p.y + 1) esperado = 1;
      if (y == p.y && x == p.x - 1) esperado = 2;
      if (y == p.y && x == p.x + 1) esperado = 3;
      if (!esperado) {
        EXPECT_FALSE(celda.on_click()) << x << "," << y;
        continue;
      }
      ASSERT_TRUE(celda.on_click()) << x << "," << y;
      EXPECT_EQ(std::get<msg::Jugar>(*celda.on_click()).jugada, *esperado);
      EXPECT_EQ(celda.hover_background(), tema().bg_row_hover);
    }
  }
  EXPECT_EQ(arbol::con_texto(plano, "◆").size(), 1u);
}

TEST_F(Pantalla, PanelRowsOfTheRun) {
  const View<Msg> c = costado(m);
  for (const char* t : {"la corrida", "piso", "1", "nivel", "llano", "turnos", "120", "puntaje", "traje", "kay",
                        "la vozudaz de este tablero", "deshacer", "siguiente", "generar",
                        "la vozudaz del dia 20250101", "dificultad"}) {
    EXPECT_TRUE(contiene(c, t)) << t;
  }
  // Rebuilds the panel with `n` turns left and gives the colour of the last node showing that
  // number. The panel needs a name here because the nodes found point into it. When the number is
  // missing a default colour is returned, as back() may not be called on an empty list.
  const auto turnos = [&](std::uint32_t n) {
    m.sesion.motor.turnos = n;
    const View<Msg> panel = costado(m);
    const auto nodos = arbol::con_texto(panel, std::to_string(n));
    return nodos.empty() ? vector::Color{} : nodos.back()->text()->color;
  };
  // The warning colour starts at 15 turns; 16 is the last count in the normal one.
  EXPECT_EQ(turnos(15), tema().fg_destructive);
  EXPECT_EQ(turnos(16), tema().fg_text);

  m.campo.set_text("18446744073709551616");
  EXPECT_TRUE(contiene(costado(m), "eso no es una vozudaz: numeros nada mas, y hasta 18446744073709551615"));
  m.campo.set_text("42");
  // 42 is a valid seed but not the one of the day, so generating from it must label the board as
  // borrowed.
  m = enviar(std::move(m), msg::Generar{});
  EXPECT_TRUE(contiene(costado(m), "vozudaz prestada — no es la del dia"));
}

TEST_F(Pantalla, HistoryRowsAndTheirLiterals) {
  m.diente = Diente::LosMundos;
  EXPECT_TRUE(contiene(costado(m), "todavia ninguno. cada tablero que generes queda anotado aca, con su fecha, cuantas "
                                   "veces lo reiniciaste y si lo sacaste."));
  auto piso = m.motor().piso;
  // The three worlds cover the wordings: one floor and one retry in the singular, two floors and
  // no retries in the plural, and no floor won. The third seed has 3 in its top bits, which makes
  // its level "filo". Dates show as day/month.
  m.historial.empezar(1, 20260307, piso);
  m.historial.ganados(1, 1);
  m.historial.reintento(1);
  m.historial.empezar(2, 20260307, piso);
  m.historial.ganados(2, 2);
  m.historial.empezar(std::uint64_t{3} << 61, 20261224, piso);
  const View<Msg> c = arbol::con_construidos(costado(m));
  for (const char* t : {"llano · 1 piso", "llano · 2 pisos", "filo · sin sacar", "07/03 · 1 reintento",
                        "07/03 · 0 reintentos", "24/12 · 0 reintentos"}) {
    EXPECT_TRUE(contiene(c, t)) << t;
  }
  const auto* fila = arbol::clicable_con(c, "llano · 2 pisos");
  ASSERT_TRUE(fila);
  EXPECT_EQ(std::get<msg::ElegirVozudaz>(*fila->on_click()).vozudaz, 2u);

  // Seeds 10 to 50 add 41 worlds to the three above, more than the list shows, so the count below
  // tests the cap. It takes in every button of the panel: another one under this tab would break
  // the equality.
  for (std::uint64_t s = 10; s < 51; ++s) m.historial.empezar(s, 20260101, piso);
  ASSERT_GE(m.historial.intentos.size(), 41u);
  EXPECT_EQ(arbol::con_rol(arbol::con_construidos(costado(m)), Role::Button).size(), FILAS_DE_HISTORIAL);
}

TEST_F(Pantalla, ArrowPadFollowsTheCameraOnlyOnTheIsometricBoard) {
  m.diente = Diente::ComoSeJuega;
  m.camara = m.camara.orbitar(iso::CUARTO_DE_VUELTA, 0);
  // Reads the model anew on each call, so it sees the change of view made between the two checks.
  // 99 is no move and stands for a missing arrow.
  const auto derecha = [&] {
    const View<Msg> panel = costado(m);
    const auto* b = arbol::clicable_con(panel, "→");
    return b ? std::get<msg::Jugar>(*b->on_click()).jugada : 99;
  };
  // After a quarter turn the right arrow sends 1, the board's down. The flat board ignores the
  // camera, so the same arrow sends 3 there although the camera is still turned.
  EXPECT_EQ(derecha(), 1);
  m.vista_iso = false;
  EXPECT_EQ(derecha(), 3);
  EXPECT_TRUE(contiene(costado(m), "kay pacha · el mundo del medio"));
}

TEST_F(Pantalla, RailKeepsItsTabsWithThePanelHidden) {
  m.panel = false;
  const View<Msg> v = arbol::sin_memos(view(m));
  const auto tabs = arbol::con_rol(v, Role::Tab);
  ASSERT_EQ(tabs.size(), 3u);
  // The model still has a current tab, but none counts as pressed while the panel is hidden.
  for (const auto* t : tabs) EXPECT_EQ(t->semantics()->pressed, quorvel_compositor::TriState{false});
  EXPECT_FALSE(contiene(v, "la corrida"));
  m.panel = true;
  EXPECT_TRUE(contiene(arbol::sin_memos(view(m)), "la corrida"));
}

TEST_F(Pantalla, LevelMenuWinsOverTheEditMenu) {
  EXPECT_FALSE(overlay(m, 1080, 760));
  m.menu_edicion = AnclaEdicion{10, 10};
  auto o = overlay(m, 1080, 760);
  ASSERT_TRUE(o);
  EXPECT_TRUE(contiene(*o, "Pegar"));
  // The edit menu's anchor stays set, so both menus are asked for at once and only the level menu
  // may appear.
  m.menu_niveles = AnclaNiveles{10, 10, 200};
  o = overlay(m, 1080, 760);
  ASSERT_TRUE(o);
  EXPECT_TRUE(contiene(*o, "hondo"));
  EXPECT_FALSE(contiene(*o, "Pegar"));
  const auto* filo = arbol::clicable_con(*o, "filo");
  ASSERT_TRUE(filo);
  // Row 3 is the same number that con_nivel takes for this level.
  EXPECT_EQ(std::get<msg::ElegirNivel>(*filo->on_click()).fila, 3u);
}

}  // namespace

namespace {

// Frames of one window as the runtime draws them: the memo registry, the retained tree shape
// and the last frame's nodes live from frame to frame.
struct VentanaQueGuarda {
  quorvel_text::Typesetter& ts = quorvel_compositor::testing::shared_typesetter();
  quorvel_compositor::LayoutTree tree;
  quorvel_compositor::LayoutTree overlay_tree;
  quorvel_compositor::render::memo::MemoRegistry<Msg> memos;
  std::optional<quorvel_compositor::render::retenido::RetainedLayout> retained;
  // Goes into build_frame by move and is refilled once the frame is painted, so each frame can
  // reuse the nodes of the one before.
  quorvel_compositor::frame::Recycled<Msg> recycled;

  // Draws one frame and returns the scene's fingerprint, or 0 when the frame could not be built.
  // The overlay is left empty, as primer_cuadro mounts view() alone, so both sides compare the
  // same content.
  std::uint64_t pintar(const Modelo& m) {
    namespace frame = quorvel_compositor::frame;
    auto built = frame::build_frame<Msg>({.view = [&m] { return view(m); }, .overlay = {}},
                                         {.width = quorvel_ui::MAIN_WINDOW_WIDTH, .height = quorvel_ui::MAIN_WINDOW_HEIGHT},
                                         {tree, overlay_tree, memos, ts, &retained}, std::move(recycled));
    if (!built) return 0;
    vector::Scene scene;
    // Paints the whole range of nodes. This has to come before the mounted nodes and the layout
    // are moved into `recycled`.
    quorvel_compositor::render::rango::paint_range(scene, built->mounted, built->layout, ts, std::nullopt, std::nullopt,
                                                   0, built->mounted.nodes.size());
    recycled = frame::Recycled<Msg>{std::move(built->mounted), std::move(built->layout)};
    return quorvel_raster::huella_escena(scene);
  }
};

// The screen as a first frame draws it: nothing kept.
std::uint64_t primer_cuadro(const Modelo& m) {
  // The size must match the one pintar uses, or the two layouts would differ for reasons unrelated
  // to what is kept.
  const quorvel_compositor::testing::TestMount<Msg> montado(view(m), quorvel_ui::MAIN_WINDOW_WIDTH,
                                                            quorvel_ui::MAIN_WINDOW_HEIGHT);
  vector::Scene scene;
  montado.paint(scene);
  return quorvel_raster::huella_escena(scene);
}

}  // namespace

// The rail, the panel's lower part and the footer are built only when what they show changed:
// over seeded random messages that change what the screen shows (moves, undo, ticks, tabs,
// outfits, the panel, typing in the seed field, its focus, the level menu), the window that
// keeps them paints exactly the scene of a first frame of the same model.
TEST_F(Pantalla, KeptPartsPaintAsAFirstFrame) {
  using quorvel_entrada::Character;
  using quorvel_entrada::KeyEvent;
  const auto letra = [](const char* c) { return Campo(TextInputEvent{quorvel_widget_text_input::event::Key{KeyEvent{Character{c}, std::string(c), {}}}}); };
  // A message listed twice is drawn twice as often: Tic has 2 chances in 21.
  const std::vector<Msg> mensajes{
      msg::Jugar{0}, msg::Jugar{1}, msg::Jugar{2}, msg::Jugar{3}, msg::Jugar{4}, msg::Jugar{5}, msg::Deshacer{},
      msg::Tic{}, msg::Tic{}, msg::CambiarTraje{}, msg::Costado{}, msg::ElegirDiente{Diente::LaJugada},
      msg::ElegirDiente{Diente::ComoSeJuega}, msg::ElegirDiente{Diente::LosMundos}, msg::Foco{true}, msg::Foco{false},
      letra("7"), letra("x"), msg::AbrirNiveles{900, 400, 200}, msg::CerrarNiveles{}, msg::Vista{}};
  for (const std::uint32_t semilla : {1u, 2u, 3u}) {
    std::mt19937 azar(semilla);
    Modelo modelo = Modelo::nuevo(20250101, apoyo::jugador(), "kept.obj");
    // One window lasts for all the steps of a seed. Created inside the inner loop it would have
    // nothing kept, and the comparison would prove nothing.
    VentanaQueGuarda ventana;
    for (int paso = 0; paso < 80; ++paso) {
      const Msg& mensaje = mensajes[azar() % mensajes.size()];
      modelo = enviar(std::move(modelo), mensaje);
      ASSERT_EQ(ventana.pintar(modelo), primer_cuadro(modelo))
          << "seed " << semilla << ", step " << paso << ", message " << mensaje.index();
    }
  }
}

// The panel the screen shows, with its lower part a memo, lays out and paints as the panel built
// whole, in each state of that lower part: the seed field empty, foreign or not a number, the
// level menu open, a floor won, the outfit changed.
TEST_F(Pantalla, KeptPanelPaintsAsThePanelBuiltWhole) {
  const auto pintado = [](View<Msg> panel) {
    // Both panels are mounted alone at the same width and height, so a difference in fingerprint
    // can only come from the panel itself.
    const quorvel_compositor::testing::TestMount<Msg> montado(std::move(panel), 340, quorvel_ui::MAIN_WINDOW_HEIGHT);
    vector::Scene scene;
    montado.paint(scene);
    return quorvel_raster::huella_escena(scene);
  };
  const struct {
    const char* estado;
    // Changes a freshly made model into the state under test, so that no case inherits anything
    // from the one before it.
    std::function<void(Modelo&)> poner;
  } casos[] = {
      {"as started", [](Modelo&) {}},
      {"a foreign seed", [](Modelo& modelo) { modelo.campo.set_text("12345"); }},
      {"not a number", [](Modelo& modelo) { modelo.campo.set_text("7x"); }},
      {"the level menu open", [](Modelo& modelo) { modelo = enviar(std::move(modelo), msg::AbrirNiveles{900, 400, 200}); }},
      {"a floor won", [](Modelo& modelo) { modelo.ultimo_ganado = Ganado{.figura = modelo.motor().piso.figura, .ganados = 3}; }},
      {"another outfit", [](Modelo& modelo) { modelo = enviar(std::move(modelo), msg::CambiarTraje{}); }},
  };
  for (const auto& caso : casos) {
    Modelo modelo = Modelo::nuevo(20250101, apoyo::jugador(), "panel.obj");
    caso.poner(modelo);
    // Both panels are built from the same model; the first keeps its lower part as a memo, the
    // second builds it directly.
    EXPECT_EQ(pintado(costado_memorizado(modelo)), pintado(costado(modelo))) << caso.estado;
  }
}
