// The screens laid out at the window's size with the real typesetter: every text stays inside
// the box that holds it (long lines wrap instead of running under their neighbours or past
// the window's edge), a zoomed board stays inside its area, and the window's least size still
// shows the whole screen.
#include "apoyo.hpp"
#include "brimtal_vozudaz_quorvel/costado.hpp"
#include "brimtal_vozudaz_quorvel/juego.hpp"
#include "brimtal_vozudaz_quorvel/pantalla.hpp"
#include "brimtal_vozudaz_quorvel/tablero.hpp"
#include "brimtal_vozudaz_quorvel/update.hpp"

#include "brimtal_vozudaz_quorvel/figuras.hpp"

#include <quorvel_compositor/testing/test_mount.hpp>
#include <quorvel_text/typesetter.hpp>
#include <vector/rasterizer.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace brimtal_vozudaz_quorvel;
using quorvel_compositor::testing::TestMount;

class Medidas : public apoyo::EnCarpeta {
 protected:
  Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
};

// The texts of `montado` that stick out of their parent's box sideways by more than a pixel and
// a half (a single word may overhang a fixed label box by a pixel of font metrics), as "text
// (right edge > box's right edge)".
std::vector<std::string> textos_que_desbordan(const TestMount<Msg>& montado) {
  std::vector<std::string> fuera;
  std::vector<std::size_t> padres;  // the open ancestors of the node being visited
  for (std::size_t i = 0; i < montado.size(); ++i) {
    while (!padres.empty() && montado.node(padres.back()).subtree_end <= i) padres.pop_back();
    const auto& nodo = montado.node(i);
    if (nodo.text && !nodo.text->text.empty() && !padres.empty()) {
      const auto r = montado.rect(i);
      const auto caja = montado.rect(padres.back());
      if (r && caja && (r->x < caja->x - 1.5f || r->x + r->w > caja->x + caja->w + 1.5f)) {
        fuera.push_back(nodo.text->text + " (" + std::to_string(r->x + r->w) + " > " +
                        std::to_string(caja->x + caja->w) + ")");
      }
    }
    padres.push_back(i);
  }
  return fuera;
}

TEST_F(Medidas, EveryTextStaysInsideItsBoxOnEachTabAndView) {
  struct Caso {
    Diente diente;
    bool iso;
  };
  for (const Caso c : {Caso{Diente::LaJugada, true}, Caso{Diente::ComoSeJuega, true}, Caso{Diente::LosMundos, true},
                       Caso{Diente::LaJugada, false}}) {
    m.diente = c.diente;
    m.vista_iso = c.iso;
    const TestMount<Msg> montado(Juego::view(m), quorvel_ui::MAIN_WINDOW_WIDTH, quorvel_ui::MAIN_WINDOW_HEIGHT);
    EXPECT_EQ(textos_que_desbordan(montado), std::vector<std::string>{})
        << "tab " << static_cast<int>(c.diente) << (c.iso ? " isometric" : " flat");
  }
}

// The largest number allowed must be readable: the invalid-seed sentence wraps inside the
// panel, and its second line ends above the level row.
TEST_F(Medidas, TheInvalidSeedSentenceWrapsInsideThePanel) {
  m.campo.set_text("18446744073709551616");
  const TestMount<Msg> montado(Juego::view(m), quorvel_ui::MAIN_WINDOW_WIDTH, quorvel_ui::MAIN_WINDOW_HEIGHT);
  EXPECT_EQ(textos_que_desbordan(montado), std::vector<std::string>{});
  const auto frase = montado.find_text("eso no es una vozudaz: numeros nada mas, y hasta 18446744073709551615");
  const auto generar = montado.find_label("generar");  // its right edge is the panel's inner edge
  const auto dificultad = montado.find_text("dificultad");
  ASSERT_TRUE(frase && generar && dificultad);
  const auto r = *montado.rect(*frase);
  const float borde = montado.rect(*generar)->x + montado.rect(*generar)->w;
  EXPECT_LE(r.x + r.w, borde + 0.5f);
  EXPECT_GT(r.h, 11 * 1.5f) << "one line: the sentence was not wrapped";
  EXPECT_LE(r.y + r.h, montado.rect(*dificultad)->y) << "the second line runs into the level row";
}

// The footer's help is wider than its box: it wraps onto two lines that fit the footer.
TEST_F(Medidas, TheHelpWrapsInsideTheFooter) {
  const TestMount<Msg> montado(Juego::view(m), quorvel_ui::MAIN_WINDOW_WIDTH, quorvel_ui::MAIN_WINDOW_HEIGHT);
  const auto ayuda = montado.find_text(textos::AYUDA_ISO);
  const auto autor = montado.find_text_containing("autor ");
  ASSERT_TRUE(ayuda && autor);
  const auto r = *montado.rect(*ayuda);
  EXPECT_LE(r.x + r.w, montado.rect(*autor)->x);
  EXPECT_GT(r.h, 11 * 1.5f) << "one line: the help was not wrapped";
  EXPECT_LE(r.h, 30);
}

// Zoomed all the way in, the board is far wider than its area; the gap between the rail and
// the panel still shows only the window's background.
TEST_F(Medidas, AZoomedBoardIsClippedToItsArea) {
  m.camara.zoom = 2.4;
  const TestMount<Msg> montado(Juego::view(m), quorvel_ui::MAIN_WINDOW_WIDTH, quorvel_ui::MAIN_WINDOW_HEIGHT);
  const auto pestanas = montado.find_role(quorvel_compositor::Role::Tab);
  const auto panel = montado.find_text("la corrida");
  ASSERT_FALSE(pestanas.empty());
  ASSERT_TRUE(panel);
  const auto riel = *montado.rect(pestanas.front());
  const float hueco = (riel.x + riel.w + montado.rect(*panel)->x) / 2;

  vector::Scene scene;
  montado.paint(scene);
  vector::Rasterizer rasterizer;
  vector::Pixmap pixmap;
  ASSERT_TRUE(rasterizer.render(scene, {.base_color = {0, 0, 0, 1}, .width = 1080, .height = 760}, pixmap));
  const auto fondo = figuras::traje_de(m.traje).tema.bg_app;
  const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255)); };
  for (int y = 100; y < 660; y += 20) {
    const std::uint8_t* p = pixmap.pixel(static_cast<std::uint32_t>(hueco), static_cast<std::uint32_t>(y));
    ASSERT_NEAR(p[0], byte(fondo.r), 1) << "x " << hueco << " y " << y;
    ASSERT_NEAR(p[1], byte(fondo.g), 1) << "x " << hueco << " y " << y;
    ASSERT_NEAR(p[2], byte(fondo.b), 1) << "x " << hueco << " y " << y;
  }
}

// Whether `dentro` lies inside `caja`, give or take `holgura` pixels on each side.
bool dentro_de(float x0, float y0, float x1, float y1, const quorvel_compositor::Rect& caja, float holgura) {
  return x0 >= caja.x - holgura && y0 >= caja.y - holgura && x1 <= caja.x + caja.w + holgura &&
         y1 <= caja.y + caja.h + holgura;
}

// A box that clips what it holds and scrolls it with the wheel.
bool desplaza(const quorvel_compositor::MountedNode<Msg>& nodo) { return nodo.clip && nodo.rare().on_scroll; }

// What of the main screen laid out at `ancho` × `alto` is not shown whole: each text that
// sticks out of the window or of any box that holds it (by more than a pixel and a half, as
// above), each rail tab that leaves the window, and each face or text of the isometric board
// that leaves the board's area (the area clips it). One line each. Inside a box that scrolls, a
// text may lie beyond the box, where the wheel brings it in; it must stay inside the boxes
// within the scrolling one, and the scrolling box itself must show whole, as a text must.
std::vector<std::string> cortado(const TestMount<Msg>& montado, const Modelo& m, float ancho, float alto) {
  const quorvel_compositor::Rect ventana{0, 0, ancho, alto};
  std::vector<std::string> fuera;
  std::vector<std::size_t> padres;  // the open ancestors of the node being visited
  for (std::size_t i = 0; i < montado.size(); ++i) {
    while (!padres.empty() && montado.node(padres.back()).subtree_end <= i) padres.pop_back();
    const auto& nodo = montado.node(i);
    const auto r = montado.rect(i);
    const bool texto = nodo.text && !nodo.text->text.empty();
    const bool pestana = nodo.semantics && nodo.semantics->role == quorvel_compositor::Role::Tab;
    const auto lista = std::find_if(padres.rbegin(), padres.rend(), [&](std::size_t p) { return desplaza(montado.node(p)); });
    const std::size_t desde = lista == padres.rend() ? 0 : static_cast<std::size_t>(padres.rend() - lista);
    if (r && (texto || pestana || desplaza(nodo))) {
      const std::string que = texto ? nodo.text->text : (pestana ? "tab " : "scrolling box ") + std::to_string(i);
      if (desde == 0 && !dentro_de(r->x, r->y, r->x + r->w, r->y + r->h, ventana, 0.5f)) fuera.push_back(que + " (window)");
      for (std::size_t k = desde; k < padres.size(); ++k) {
        const auto caja = montado.rect(padres[k]);
        if (!pestana && caja && !dentro_de(r->x, r->y, r->x + r->w, r->y + r->h, *caja, 1.5f)) {
          fuera.push_back(que + " (box " + std::to_string(padres[k]) + ")");
          break;
        }
      }
    }
    if (m.vista_iso && nodo.memo_key == iso::MEMO_TABLERO && r) {
      const auto escena = iso::escena_del_tablero(iso::Instantanea::de(m), {r->x, r->y, r->w, r->h});
      for (const auto& cara : escena.caras) {
        for (std::size_t k = 0; k < cara.n; ++k) {
          const auto q = cara.esquinas[k];
          if (!dentro_de(float(q.x), float(q.y), float(q.x), float(q.y), *r, 0.5f)) {
            fuera.push_back("a board face (" + std::to_string(q.x) + ", " + std::to_string(q.y) + ")");
            break;
          }
        }
      }
      quorvel_text::Typesetter ts;
      for (const auto& e : escena.encima) {
        const auto* rotulo = std::get_if<iso::Rotulo>(&e);
        if (rotulo == nullptr || rotulo->texto.empty()) continue;
        quorvel_text::TextBlock bloque;
        bloque.text = rotulo->texto;
        bloque.size = rotulo->tamano;
        bloque.line_height = 1.0f;
        const auto [w, h] = ts.measure(bloque);
        const auto x = float(rotulo->x);
        const auto y = float(rotulo->y);
        if (!dentro_de(x - w / 2, y - h / 2, x + w / 2, y + h / 2, *r, 0.5f)) fuera.push_back(rotulo->texto + " (board)");
      }
    }
    padres.push_back(i);
  }
  return fuera;
}

std::vector<std::string> cortado(const Modelo& m, float ancho, float alto) {
  return cortado(TestMount<Msg>(Juego::view(m), ancho, alto), m, ancho, alto);
}

// The states whose screens differ in what they need: each tab in both views, with and
// without a banner (it takes its height from the board and the panel), a won floor's figure
// under the first tab, a few worlds in the history and as many as the list shows, and the
// camera tilted and turned.
struct Estado {
  Diente diente;
  bool iso;
  bool con_banner;
  bool ganado = false;
  std::uint64_t mundos = 0;
  std::optional<iso::Camara> camara = std::nullopt;
};
const Estado ESTADOS[] = {
    {Diente::LaJugada, true, false},       {Diente::LaJugada, true, true, true},
    {Diente::LaJugada, false, true, true}, {Diente::ComoSeJuega, true, false},
    {Diente::ComoSeJuega, true, true},     {Diente::ComoSeJuega, false, true},
    {Diente::LosMundos, true, true, false, 3},
    {Diente::LosMundos, false, false, false, 3},
    {Diente::LosMundos, true, true, false, FILAS_DE_HISTORIAL},
    {Diente::LosMundos, false, false, false, FILAS_DE_HISTORIAL},
    {Diente::LaJugada, true, true, false, 0, iso::Camara{}.orbitar(0.7, 2.0)},
    {Diente::LaJugada, true, true, false, 0, iso::Camara{}.orbitar(2.3, -2.0)},
};

std::string nombre(const Estado& e) {
  return fmt::format("tab {}{}{}{}{}{}", static_cast<int>(e.diente), e.iso ? " isometric" : " flat",
                     e.con_banner ? " banner" : "", e.ganado ? " won" : "",
                     e.mundos ? fmt::format(" {} worlds", e.mundos) : "", e.camara ? " camera" : "");
}

// The history of `n` worlds, seeds PRIMER_MUNDO + 1 … + n, the last started first. Their
// seeds are long numbers no other text of the screen shows.
constexpr std::uint64_t PRIMER_MUNDO = 7000000;
void con_mundos(Modelo& m, std::uint64_t n) {
  m.historial = Historial{};
  for (std::uint64_t s = 1; s <= n; ++s) m.historial.empezar(PRIMER_MUNDO + s, 20250101, m.motor().piso);
}

Modelo& poner(Modelo& m, const Estado& e) {
  m.diente = e.diente;
  m.vista_iso = e.iso;
  m.error = e.con_banner ? std::optional<std::string_view>(textos::RECHAZADA) : std::nullopt;
  m.ultimo_ganado.reset();
  if (e.ganado) m.ultimo_ganado = Ganado{.figura = m.motor().piso.figura, .ganados = 1};
  m.camara = e.camara.value_or(iso::Camara{});
  if (e.mundos != 0) con_mundos(m, e.mundos);
  return m;
}

// At the window's least size the whole main screen shows in every state: texts, the rail's
// tabs, the flat board's clue boxes and the isometric board's outer tiles and arrows.
TEST_F(Medidas, TheLeastWindowShowsTheWholeScreen) {
  constexpr quorvel_ui::WindowSize minima = quorvel_ui::min_window_size<Juego>();
  ASSERT_GT(minima.width, 0u);
  for (const Estado& e : ESTADOS) {
    EXPECT_EQ(cortado(poner(m, e), float(minima.width), float(minima.height)), std::vector<std::string>{}) << nombre(e);
  }
}

// At the least size the history's 40 rows do not fit the panel: the list scrolls inside it
// under the wheel, one row per line, and every row can be brought into view whole, the last
// one included, with no text cut at any step; past the end the wheel does nothing more, and as
// many lines back bring the first row back to the top.
TEST_F(Medidas, EveryWorldOfTheHistoryIsReachedByTheWheelAtTheLeastSize) {
  constexpr quorvel_ui::WindowSize minima = quorvel_ui::min_window_size<Juego>();
  const float ancho = float(minima.width), alto = float(minima.height);
  poner(m, {Diente::LosMundos, true, true, false, FILAS_DE_HISTORIAL});
  const std::uint64_t primera = PRIMER_MUNDO + FILAS_DE_HISTORIAL, ultima = PRIMER_MUNDO + 1;  // newest first

  // The list's box and the rows of two worlds.
  struct Vista {
    std::optional<quorvel_compositor::Rect> lista, primera, ultima;
  };
  const auto ver = [&](const TestMount<Msg>& montado) {
    Vista v;
    for (std::size_t i = 0; i < montado.size(); ++i) {
      const auto& nodo = montado.node(i);
      if (desplaza(nodo)) v.lista = montado.rect(i);
      const auto* fila = nodo.on_click ? std::get_if<msg::ElegirVozudaz>(&*nodo.on_click) : nullptr;
      if (fila && fila->vozudaz == primera) v.primera = montado.rect(i);
      if (fila && fila->vozudaz == ultima) v.ultima = montado.rect(i);
    }
    EXPECT_TRUE(v.lista && v.primera && v.ultima);
    return v;
  };
  const auto entera = [](const std::optional<quorvel_compositor::Rect>& fila, const std::optional<quorvel_compositor::Rect>& caja) {
    return fila && caja && dentro_de(fila->x, fila->y, fila->x + fila->w, fila->y + fila->h, *caja, 0.5f);
  };

  bool salir = false;
  int lineas = 0;  // the wheel's lines that moved the list
  for (float antes = -1; m.desplazamiento_mundos != antes && lineas < 100;) {
    const TestMount<Msg> montado(Juego::view(m), ancho, alto);
    EXPECT_EQ(cortado(montado, m, ancho, alto), std::vector<std::string>{}) << "after " << lineas << " lines";
    const Vista v = ver(montado);
    ASSERT_TRUE(v.lista);
    if (lineas == 0) {
      EXPECT_TRUE(entera(v.primera, v.lista)) << "the newest world does not show at first";
      EXPECT_FALSE(entera(v.ultima, v.lista));
    }
    const auto mensajes = montado.wheel_at(v.lista->x + v.lista->w / 2, v.lista->y + v.lista->h / 2, 0, 1);
    ASSERT_EQ(mensajes.size(), 1u);
    antes = m.desplazamiento_mundos;
    m = update(std::move(m), mensajes.front(), salir);
    EXPECT_LE(m.desplazamiento_mundos - antes, PASO_MUNDOS);
    if (m.desplazamiento_mundos != antes) ++lineas;
  }
  const Vista abajo = ver(TestMount<Msg>(Juego::view(m), ancho, alto));
  EXPECT_TRUE(entera(abajo.ultima, abajo.lista)) << "the oldest world cannot be reached";
  ASSERT_TRUE(abajo.ultima && abajo.lista);
  EXPECT_NEAR(abajo.ultima->y + abajo.ultima->h, abajo.lista->y + abajo.lista->h, 0.5f)
      << "the list stops short of its last row, or scrolls past it";
  EXPECT_GT(lineas, 20);

  for (int k = 0; k < lineas; ++k) m = update(std::move(m), Msg{msg::DesplazarMundos{-1}}, salir);
  EXPECT_EQ(m.desplazamiento_mundos, 0);
  const Vista arriba = ver(TestMount<Msg>(Juego::view(m), ancho, alto));
  ASSERT_TRUE(arriba.primera && arriba.lista);
  EXPECT_NEAR(arriba.primera->y, arriba.lista->y, 0.5f);
}

// Scrolled to its end in the least window, the list is shown taller once the window grows: the
// first wheel step up moves it at once, by one step, and none is spent on the part of the kept
// offset the taller box no longer shows.
TEST_F(Medidas, AfterTheWindowGrowsTheFirstWheelStepUpMovesTheHistory) {
  constexpr quorvel_ui::WindowSize minima = quorvel_ui::min_window_size<Juego>();
  poner(m, {Diente::LosMundos, true, true, false, FILAS_DE_HISTORIAL});
  const float ancho = float(minima.width);
  bool salir = false;
  // The list's box and where the oldest world's row stands, at a height of `alto`.
  const auto ver = [&](float alto) {
    const TestMount<Msg> montado(Juego::view(m), ancho, alto);
    std::optional<quorvel_compositor::Rect> lista, ultima;
    for (std::size_t i = 0; i < montado.size(); ++i) {
      const auto& nodo = montado.node(i);
      if (desplaza(nodo)) lista = montado.rect(i);
      const auto* fila = nodo.on_click ? std::get_if<msg::ElegirVozudaz>(&*nodo.on_click) : nullptr;
      if (fila && fila->vozudaz == PRIMER_MUNDO + 1) ultima = montado.rect(i);
    }
    return std::pair{lista, ultima};
  };
  for (int k = 0; k < 200; ++k) {
    (void)ver(float(minima.height));
    m = update(std::move(m), Msg{msg::DesplazarMundos{1}}, salir);
  }
  const float alto = float(minima.height) + 200;
  const auto [lista, antes] = ver(alto);
  ASSERT_TRUE(lista && antes);
  ASSERT_NEAR(antes->y + antes->h, lista->y + lista->h, 0.5f) << "the grown list is not shown at its end";
  m = update(std::move(m), Msg{msg::DesplazarMundos{-1}}, salir);
  const auto [_, despues] = ver(alto);
  ASSERT_TRUE(despues);
  EXPECT_NEAR(despues->y - antes->y, PASO_MUNDOS, 0.5f) << "the first step up after the window grew";
}

// One pixel narrower or lower, something is cut in some state: the least size is no larger
// than it must be. So is the window the game used to let itself be shrunk to.
TEST_F(Medidas, ASmallerWindowCutsSomething) {
  constexpr quorvel_ui::WindowSize minima = quorvel_ui::min_window_size<Juego>();
  const auto algo_cortado = [this](float ancho, float alto) {
    for (const Estado& e : ESTADOS) {
      if (!cortado(poner(m, e), ancho, alto).empty()) return true;
    }
    return false;
  };
  EXPECT_TRUE(algo_cortado(float(minima.width - 1), float(minima.height)));
  EXPECT_TRUE(algo_cortado(float(minima.width), float(minima.height - 1)));
  // At 800 × 500 the footer's help loses its last words and the second tab its end; below
  // 700 wide the board's outer tiles leave its area.
  const auto tiene = [](const std::vector<std::string>& fuera, std::string_view que) {
    return std::any_of(fuera.begin(), fuera.end(), [que](const std::string& f) { return f.starts_with(que); });
  };
  poner(m, {Diente::ComoSeJuega, true, false});
  const auto a_800 = cortado(m, 800, 500);
  EXPECT_TRUE(tiene(a_800, textos::AYUDA_ISO));
  EXPECT_TRUE(tiene(a_800, "kay pacha · el mundo del medio"));
  EXPECT_TRUE(tiene(cortado(m, 680, 760), "a board face"));
}

}  // namespace
