// The screens laid out at the window's size with the real typesetter: every text stays inside
// the box that holds it (long lines wrap instead of running under their neighbours or past
// the window's edge), and a zoomed board stays inside its area.
#include "apoyo.hpp"
#include "brimtal_vozudaz_quorvel/juego.hpp"
#include "brimtal_vozudaz_quorvel/pantalla.hpp"

#include "brimtal_vozudaz_quorvel/figuras.hpp"

#include <quorvel_compositor/testing/test_mount.hpp>
#include <vector/rasterizer.hpp>

#include <gtest/gtest.h>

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

}  // namespace
