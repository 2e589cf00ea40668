#include "apoyo.hpp"
#include "brimtal_vozudaz_quorvel/juego.hpp"

#include <format/codec.hpp>
#include <quorvel_compositor/testing/test_mount.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <regex>

namespace {

using namespace brimtal_vozudaz_quorvel;
using quorvel_compositor::testing::TestMount;
using quorvel_entrada::Character;
using quorvel_entrada::KeyEvent;
using quorvel_entrada::NamedKey;

class EnJuego : public apoyo::EnCarpeta {};

TEST_F(EnJuego, QuitSavesReportsAndAsksTheRuntimeToStop) {
  auto parar = std::make_shared<std::atomic<bool>>(false);
  auto handle = quorvel_ui::Handle<Msg>{}.with_stop_flag(parar);
  Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
  m = Juego::update(std::move(m), msg::Jugar{4}, handle);
  EXPECT_FALSE(parar->load());
  testing::internal::CaptureStdout();
  m = Juego::update(std::move(m), msg::Salir{}, handle);
  EXPECT_TRUE(parar->load());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The runtime ends the run through the game's last word, which gives the report.
  testing::internal::CaptureStdout();
  EXPECT_EQ(Juego::on_close(m), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "pisos ganados 0   puntaje 0\n"
            "score firmado en s.obj · 1 jugadas · 147 bytes\n"
            "verificalo con: brimtal-vozudaz-verify s.obj\n");
}

// The runtime ends the run only after the window events already waiting: keys typed right
// after q (and ticks) still reach the game, as this loop delivers them. None of them may
// change the match once q has asked for its last save.
TEST_F(EnJuego, KeysQueuedBehindQuitChangeNeitherTheMatchNorTheReportedFile) {
  const auto letra = [](const char* c) { return KeyEvent{Character{c}, std::string(c), {}}; };
  const auto nombrada = [](NamedKey n) { return KeyEvent{n, std::nullopt, {}}; };
  struct Caso {
    const char* nombre;
    std::vector<KeyEvent> antes;  // played before the quit key
    KeyEvent salir;
  };
  const Caso casos[] = {
      {"q at once", {}, letra("q")},
      {"Escape after a wait", {letra(" ")}, nombrada(NamedKey::Escape)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::filesystem::remove("s.obj");
    auto handle = quorvel_ui::Handle<Msg>{}.with_stop_flag(std::make_shared<std::atomic<bool>>(false));
    Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
    std::vector<KeyEvent> cola = c.antes;
    cola.push_back(c.salir);
    for (const auto& k : {nombrada(NamedKey::ArrowLeft), letra("w"), nombrada(NamedKey::Space), letra("r"),
                          letra("q"), nombrada(NamedKey::Escape)}) {
      cola.push_back(k);
    }
    testing::internal::CaptureStdout();
    for (const KeyEvent& k : cola) {
      if (auto mensaje = Juego::on_key(m, k)) m = Juego::update(std::move(m), std::move(*mensaje), handle);
      m = Juego::update(std::move(m), msg::Tic{}, handle);
    }
    EXPECT_EQ(Juego::on_close(m), 0);
    const std::string informe = testing::internal::GetCapturedStdout();

    const auto bytes = test_support::read_bytes("s.obj");
    auto sesion = sesion_de(20250101, apoyo::jugador(), vozudaz_del_dia(20250101));
    for (std::size_t i = 0; i < c.antes.size(); ++i) (void)sesion.jugar(4);
    EXPECT_EQ(bytes, format::encode(sesion.partida()).value()) << "the file holds moves made after the quit";
    EXPECT_EQ(m.jugadas.size(), c.antes.size());
    // One report, and it describes the file on disk.
    const std::regex linea(R"(score firmado en s\.obj · (\d+) jugadas · (\d+) bytes\n)");
    std::smatch partes;
    ASSERT_TRUE(std::regex_search(informe, partes, linea)) << informe;
    EXPECT_EQ(std::stoul(partes[1]), c.antes.size());
    EXPECT_EQ(std::stoul(partes[2]), bytes.size());
    EXPECT_EQ(informe.find("pisos ganados"), informe.rfind("pisos ganados")) << "reported twice:\n" << informe;
  }
}

TEST_F(EnJuego, DroppedFilesAreIgnored) {
  const Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
  EXPECT_FALSE(Juego::on_file_drop(m, "/tmp/x"));
  EXPECT_FALSE(Juego::view_overlay(m, 1080, 760));
  EXPECT_EQ(Juego::title, "brimtal · vozudaz");
}

// Every laid-out rectangle of the overlay lies inside the window.
std::vector<std::string> fuera_de_la_ventana(const TestMount<Msg>& montado, float ancho, float alto) {
  std::vector<std::string> fuera;
  for (std::size_t i = 0; i < montado.size(); ++i) {
    const auto r = montado.rect(i);
    if (!r || (r->w <= 0 && r->h <= 0)) continue;
    if (r->x < -0.5f || r->y < -0.5f || r->x + r->w > ancho + 0.5f || r->y + r->h > alto + 0.5f) {
      const auto& n = montado.node(i);
      fuera.push_back(fmt::format("{} at ({}, {}) {} × {}", n.text ? n.text->text : "node", r->x, r->y, r->w, r->h));
    }
  }
  return fuera;
}

// Both menus are laid out at the window's real size: the level menu opens under its trigger
// wherever the panel sits, and neither menu runs past the window's edge in a small window.
TEST_F(EnJuego, MenusOpenAtTheirTriggerAndStayInsideTheWindowAtAnySize) {
  struct Tamano {
    float ancho, alto;
  };
  for (const Tamano t : {Tamano{1080, 760}, Tamano{1600, 1000}, Tamano{900, 480}}) {
    SCOPED_TRACE(fmt::format("{} × {}", t.ancho, t.alto));
    Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
    const TestMount<Msg> pantalla(Juego::view(m), t.ancho, t.alto);

    // The level trigger's click opens the menu under it.
    std::optional<msg::AbrirNiveles> abrir;
    for (std::size_t i = 0; i < pantalla.size() && !abrir; ++i) {
      if (!pantalla.node(i).rare().on_click_screen) continue;
      if (const auto c = pantalla.click(i); c && std::holds_alternative<msg::AbrirNiveles>(*c)) {
        abrir = std::get<msg::AbrirNiveles>(*c);
      }
    }
    ASSERT_TRUE(abrir) << "no level trigger on the screen";
    m = apoyo::enviar(std::move(m), *abrir);
    {
      const auto o = Juego::view_overlay(m, t.ancho, t.alto);
      ASSERT_TRUE(o);
      const TestMount<Msg> menu(*o, t.ancho, t.alto);
      EXPECT_EQ(fuera_de_la_ventana(menu, t.ancho, t.alto), std::vector<std::string>{});
      const auto llano = menu.find_text("llano");
      const auto hondo = menu.find_text("hondo");
      ASSERT_TRUE(llano && hondo);
      // The list's left edge is the trigger's: the row labels sit 44 pixels inside it (the
      // frame, the list's and the row's padding), whatever the window's size.
      EXPECT_EQ(menu.rect(*llano)->x - abrir->x, 44);
      EXPECT_LE(menu.rect(*hondo)->y + menu.rect(*hondo)->h, t.alto);
      // Picking the last row works: it takes the click where it is drawn.
      const auto r = *menu.rect(*hondo);
      const auto elegido = menu.click_at(r.x + r.w / 2, r.y + r.h / 2);
      ASSERT_TRUE(elegido && std::holds_alternative<msg::ElegirNivel>(*elegido));
      EXPECT_EQ(std::get<msg::ElegirNivel>(*elegido).fila, 4u);
    }
    m = apoyo::enviar(std::move(m), msg::CerrarNiveles{});

    // The edit menu, asked for at the seed field's right end.
    const auto campos = pantalla.find_role(quorvel_compositor::Role::TextInput);
    ASSERT_FALSE(campos.empty());
    const auto campo = *pantalla.rect(campos.front());
    m.menu_edicion = AnclaEdicion{campo.x + campo.w - 4, campo.y + campo.h / 2};
    const auto o = Juego::view_overlay(m, t.ancho, t.alto);
    ASSERT_TRUE(o);
    const TestMount<Msg> menu(*o, t.ancho, t.alto);
    EXPECT_EQ(fuera_de_la_ventana(menu, t.ancho, t.alto), std::vector<std::string>{});
  }
}

// The window is resized while a menu is open: the menu stays at its trigger (the level menu) or
// at the point it was asked for in the seed field (the edit menu), the panel moving with the
// window's right edge, whether the window grows or shrinks.
TEST_F(EnJuego, AnOpenMenuStaysAtItsTriggerThroughAResize) {
  struct Cambio {
    float ancho, alto, luego_ancho, luego_alto;
  };
  for (const Cambio c : {Cambio{1400, 900, 941, 625}, Cambio{941, 625, 1400, 900}, Cambio{1080, 760, 1600, 700}}) {
    SCOPED_TRACE(fmt::format("{} × {} to {} × {}", c.ancho, c.alto, c.luego_ancho, c.luego_alto));
    Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
    // A frame at the first size, as the runtime draws one before any click: it asks for the
    // overlay, there is none yet.
    EXPECT_FALSE(Juego::view_overlay(m, c.ancho, c.alto));
    const auto disparador = [&](float ancho, float alto) {
      const TestMount<Msg> pantalla(Juego::view(m), ancho, alto);
      for (std::size_t i = 0; i < pantalla.size(); ++i) {
        if (!pantalla.node(i).rare().on_click_screen) continue;
        if (const auto a = pantalla.click(i); a && std::holds_alternative<msg::AbrirNiveles>(*a)) {
          return std::optional(std::get<msg::AbrirNiveles>(*a));
        }
      }
      return std::optional<msg::AbrirNiveles>();
    };
    const auto abrir = disparador(c.ancho, c.alto);
    ASSERT_TRUE(abrir);
    m = apoyo::enviar(std::move(m), *abrir);
    const auto ahora = disparador(c.luego_ancho, c.luego_alto);
    ASSERT_TRUE(ahora);
    {
      const auto o = Juego::view_overlay(m, c.luego_ancho, c.luego_alto);
      ASSERT_TRUE(o);
      const TestMount<Msg> menu(*o, c.luego_ancho, c.luego_alto);
      const auto llano = menu.find_text("llano");
      ASSERT_TRUE(llano);
      EXPECT_EQ(menu.rect(*llano)->x - ahora->x, 44) << "the menu left its trigger";
      EXPECT_GE(menu.rect(*llano)->y, ahora->y);
      EXPECT_EQ(fuera_de_la_ventana(menu, c.luego_ancho, c.luego_alto), std::vector<std::string>{});
    }
    m = apoyo::enviar(std::move(m), msg::CerrarNiveles{});

    // The edit menu asked for near the seed field's left end, at the first size, lies after the
    // resize where it lies when asked for at the same point of the field at the new size.
    const auto pedir_menu = [](Modelo& modelo, float ancho, float alto) {
      (void)Juego::view_overlay(modelo, ancho, alto);
      const TestMount<Msg> pantalla(Juego::view(modelo), ancho, alto);
      const auto campos = pantalla.find_role(quorvel_compositor::Role::TextInput);
      ASSERT_FALSE(campos.empty());
      const auto r = *pantalla.rect(campos.front());
      modelo = apoyo::enviar(std::move(modelo), msg::Campo{evento_campo::ContextMenu{r.x + 4, r.y + 4}});
      ASSERT_TRUE(modelo.menu_edicion);
    };
    const auto primer_texto = [](const Modelo& modelo, float ancho, float alto) {
      const auto o = Juego::view_overlay(modelo, ancho, alto);
      std::optional<quorvel_compositor::Rect> r;
      if (!o) return r;
      const TestMount<Msg> menu(*o, ancho, alto);
      for (std::size_t i = 0; i < menu.size() && !r; ++i) {
        if (menu.node(i).text && !menu.node(i).text->text.empty()) r = menu.rect(i);
      }
      return r;
    };
    pedir_menu(m, c.ancho, c.alto);
    Modelo otro = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
    pedir_menu(otro, c.luego_ancho, c.luego_alto);
    const auto tras_el_cambio = primer_texto(m, c.luego_ancho, c.luego_alto);
    const auto pedido_despues = primer_texto(otro, c.luego_ancho, c.luego_alto);
    ASSERT_TRUE(tras_el_cambio && pedido_despues);
    EXPECT_EQ(tras_el_cambio->x, pedido_despues->x) << "the edit menu left the point it was asked for";
    EXPECT_EQ(tras_el_cambio->y, pedido_despues->y);
  }
}

}  // namespace
