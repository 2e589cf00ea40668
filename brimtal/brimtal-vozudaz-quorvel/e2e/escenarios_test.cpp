// The game end to end: the real program in an X window on the software Vulkan driver, driven
// by keys and clicks, checked by its output, files and pixels. Expected files come from the
// library (same date, player and moves sign the same bytes); expected pictures from the same
// game played headlessly beside the window (`Espejo`), laid out by the compositor and painted
// by the CPU rasteriser; colours from the theme and the banner's kinds.
#include "apoyo.hpp"
#include "espejo.hpp"
#include "jugador_x.hpp"

#include "brimtal_vozudaz_quorvel/figuras.hpp"
#include "brimtal_vozudaz_quorvel/juego.hpp"
#include "brimtal_vozudaz_quorvel/modelo.hpp"
#include "brimtal_vozudaz_quorvel/teclas.hpp"
#include "brimtal_vozudaz_quorvel/update.hpp"

#include <atomic_file/atomic_file.hpp>
#include <banner/banner.hpp>
#include <brimtal_vozudaz_cli/identidad.hpp>
#include <brimtal_vozudaz_core/generador.hpp>
#include <format/codec.hpp>
#include <test_support/full_pipe.hpp>
#include <test_support/temp_dir.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using namespace brimtal_vozudaz_quorvel;
using e2e::Espejo;
using e2e::Imagen;
using e2e::Partida;
using e2e::Pixel;
using e2e::Region;
using test_support::read_bytes;
using namespace std::chrono_literals;

using e2e::ARGS;
using e2e::ID;

constexpr std::uint32_t FECHA = 20250101;

Seed jugador() { return *brimtal_vozudaz_cli::de_hex(ID); }

// The score file the game must have written after `jugadas` on the seed (the day's by default).
std::vector<std::uint8_t> esperado(const std::vector<std::uint8_t>& jugadas, std::uint64_t semilla = 0) {
  auto sesion = sesion_de(FECHA, jugador(), semilla ? semilla : vozudaz_del_dia(FECHA));
  for (auto j : jugadas) (void)sesion.jugar(j);
  return format::encode(sesion.partida()).value();
}

Pixel de_color(vector::Color c) {
  const auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
  return {b(c.r), b(c.g), b(c.b)};
}

bool cerca(Pixel a, Pixel b, int tolerancia = 2) {
  return std::abs(a.r - b.r) <= tolerancia && std::abs(a.g - b.g) <= tolerancia && std::abs(a.b - b.b) <= tolerancia;
}

std::string texto(Pixel p) { return fmt::format("#{:02X}{:02X}{:02X}", p.r, p.g, p.b); }

// The window and its headless twin, started alike; the pointer rests where it lights nothing.
struct Doble {
  Partida p;
  Espejo e;
  int ancho{0};
  int alto{0};

  Doble() : p(ARGS, ID), e(ARGS, ID) {}

  ::testing::AssertionResult abrir() {
    if (!p.esperar_ventana()) {
      return ::testing::AssertionFailure() << "the window never appeared; the last read of it: " << p.fallo_de_lectura();
    }
    const Imagen primera = p.captura();
    ancho = primera.ancho;
    alto = primera.alto;
    return aparcar_puntero();
  }
  ::testing::AssertionResult aparcar_puntero() {
    const auto quieto = e2e::punto_quieto(e.montar(ancho, alto), ancho, alto);
    if (!quieto) return ::testing::AssertionFailure() << "the screen has no place where the pointer lights nothing";
    p.mover_puntero(quieto->first, quieto->second);
    return ::testing::AssertionSuccess();
  }
  void tecla(const std::string& nombre) {
    p.tecla(nombre);
    e.tecla(nombre);
  }
  [[nodiscard]] e2e::Montaje montar() const { return e.montar(ancho, alto); }
};

// At most a dozen texts, joined.
std::string resumen(const std::vector<std::string>& textos) {
  constexpr std::size_t TOPE = 12;
  std::string out = fmt::format("{}", fmt::join(textos.begin(), textos.begin() + std::min(textos.size(), TOPE), " | "));
  if (textos.size() > TOPE) out += fmt::format(" | … {} more", textos.size() - TOPE);
  return out;
}

// Waits until the window shows, inside `donde` (everywhere when none), one of the pictures;
// the screenshot is saved as `nombre`. On timeout both pictures are saved beside it and the
// message names the texts of the screen where they differ.
::testing::AssertionResult muestra(const Partida& p, const std::vector<Imagen>& candidatas, const e2e::Montaje& montaje,
                                   const std::string& nombre, const std::string& que,
                                   std::optional<Region> donde = std::nullopt, std::chrono::milliseconds limite = 20s) {
  Imagen ventana;
  e2e::Diferencia menor;
  const bool visto = Partida::esperar(
      [&] {
        ventana = p.captura();
        menor.pixeles = SIZE_MAX;
        for (const Imagen& c : candidatas) {
          const auto d = e2e::diferencia(ventana, c, donde.value_or(e2e::toda(c)));
          if (d.pixeles < menor.pixeles) menor = d;
        }
        return menor.pixeles == 0;
      },
      limite);
  e2e::guardar_imagen(nombre, ventana);
  if (visto) {
    e2e::borrar_imagen(nombre + "-esperado");
    return ::testing::AssertionSuccess();
  }
  e2e::guardar_imagen(nombre + "-esperado", candidatas.front());
  if (ventana.vacia()) {
    return ::testing::AssertionFailure() << "the player did not see " << que
                                         << ": the window's pixels cannot be read: " << p.fallo_de_lectura();
  }
  const Region c = menor.caja;
  return ::testing::AssertionFailure() << "the player did not see " << que << ": " << menor.pixeles
                                       << " pixels differ in (" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1
                                       << "), where the screen shows [" << resumen(e2e::textos_en(montaje, c))
                                       << "]; see capturas/" << nombre << ".ppm and " << nombre << "-esperado.ppm";
}

// The window shows what the headless game paints, once its animations have come to rest.
::testing::AssertionResult como_el_espejo(Doble& j, const std::string& nombre, const std::string& que,
                                          std::optional<Region> donde = std::nullopt) {
  j.e.reposar();
  return muestra(j.p, {j.e.pintar(j.ancho, j.alto)}, j.montar(), nombre, que, donde);
}

// The banner of this kind, where the mounted screen puts it: its edge stripe in the kind's text
// colour and its far end in the kind's background.
::testing::AssertionResult banner_visto(const Doble& j, std::uint8_t kind, const std::string& que) {
  const auto m = j.montar();
  const auto alertas = m.find_role(quorvel_compositor::Role::Alert);
  if (alertas.empty()) return ::testing::AssertionFailure() << "the headless game shows no banner for " << que;
  const auto r = m.rect(alertas.front());
  const auto colores = quorvel_widget_banner::kind_colors(kind);
  const Pixel franja = de_color(colores.text), fondo = de_color(colores.background);
  const int y = static_cast<int>(r->y + r->h / 2);
  const int x_franja = static_cast<int>(r->x + 1), x_fondo = static_cast<int>(r->x + r->w - 6);
  Imagen v;
  if (Partida::esperar(
          [&] {
            v = j.p.captura();
            return !v.vacia() && cerca(v.en(x_franja, y), franja) && cerca(v.en(x_fondo, y), fondo);
          },
          20s)) {
    return ::testing::AssertionSuccess();
  }
  if (v.vacia()) {
    return ::testing::AssertionFailure() << "the player saw no " << que
                                         << " banner: the window's pixels cannot be read: " << j.p.fallo_de_lectura();
  }
  return ::testing::AssertionFailure() << "the player saw no " << que << " banner: at its stripe (" << x_franja << ","
                                       << y << ") " << texto(v.vacia() ? Pixel{} : v.en(x_franja, y)) << " in place of "
                                       << texto(franja) << ", at its end (" << x_fondo << "," << y << ") "
                                       << texto(v.vacia() ? Pixel{} : v.en(x_fondo, y)) << " in place of " << texto(fondo);
}

// The key that makes this board move with the headless game's camera: an arrow, Space or r.
std::string tecla_de(const Espejo& e, std::uint8_t jugada) {
  if (jugada == 4) return "space";
  if (jugada == 5) return "r";
  for (const char* flecha : {"Up", "Down", "Left", "Right"}) {
    const auto m = e.mensaje_de(flecha);
    if (m && std::holds_alternative<msg::Jugar>(*m) && std::get<msg::Jugar>(*m).jugada == jugada) return flecha;
  }
  return "no key";
}

// Sends one move and waits until the score file holds the expected bytes.
::testing::AssertionResult jugar(Doble& j, std::vector<std::uint8_t>& jugadas, std::uint8_t jugada) {
  jugadas.push_back(jugada);
  const auto bytes = esperado(jugadas);
  const std::string tecla = tecla_de(j.e, jugada);
  j.tecla(tecla);
  if (!Partida::esperar([&] { return read_bytes(j.p.carpeta() / "s.obj") == bytes; }, 20s)) {
    return ::testing::AssertionFailure() << "after the key " << tecla << " the score file did not show move "
                                         << jugadas.size() << " (" << read_bytes(j.p.carpeta() / "s.obj").size()
                                         << " bytes); the program's last lines on standard error:\n"
                                         << j.p.ultimas_lineas_de_error();
  }
  return ::testing::AssertionSuccess();
}

// The program ended with status 0 after q; else what it printed (its key log included).
::testing::AssertionResult salio_bien(const e2e::Final& f) {
  if (f.status == 0) return ::testing::AssertionSuccess();
  std::string err = f.err;
  constexpr std::size_t COLA = 6000;
  if (err.size() > COLA) err = "…" + err.substr(err.size() - COLA);
  return ::testing::AssertionFailure() << "the game did not end with status 0 after q but "
                                       << (f.status == -2 ? std::string("was still running and was killed")
                                                          : fmt::format("with status {}", f.status))
                                       << "\nstandard output:\n" << f.out << "standard error:\n" << err;
}

const char* const QUIT_SIN_JUGADAS =
    "pisos ganados 0   puntaje 0\n"
    "score firmado en s.obj · 0 jugadas · 47 bytes\n"
    "verificalo con: brimtal-vozudaz-verify s.obj\n";

TEST(Escenario, QuitWithoutMoving) {
  SIN_ENTORNO_SALTAR();
  Partida p(ARGS, ID);
  ASSERT_TRUE(p.esperar_ventana()) << "the window never appeared";
  p.tecla("q");
  const auto f = p.terminar();
  EXPECT_TRUE(salio_bien(f));
  EXPECT_EQ(f.out, QUIT_SIN_JUGADAS);
  EXPECT_EQ(read_bytes(p.carpeta() / "s.obj"), esperado({}));
}

TEST(Escenario, BackgroundIsTheThemesAndQuitEndsWithStatusZero) {
  SIN_ENTORNO_SALTAR();
  Doble j;
  ASSERT_TRUE(j.abrir());
  const Pixel fondo = de_color(figuras::TRAJES[0].tema.bg_app);
  EXPECT_TRUE(Partida::esperar([&] { return e2e::color_dominante(j.p.captura()) == fondo; }, 20s))
      << "most of the window is " << texto(e2e::color_dominante(j.p.captura())) << ", not the theme's bg_app "
      << texto(fondo);
  EXPECT_TRUE(como_el_espejo(j, "inicio", "the first screen"));
  j.p.tecla("q");
  const auto f = j.p.terminar();
  EXPECT_TRUE(salio_bien(f));
  EXPECT_EQ(f.out, QUIT_SIN_JUGADAS);
}

TEST(Escenario, SpaceThenQuit) {
  SIN_ENTORNO_SALTAR();
  Doble j;
  ASSERT_TRUE(j.abrir());
  std::vector<std::uint8_t> jugadas;
  ASSERT_TRUE(jugar(j, jugadas, 4));
  j.p.tecla("q");
  const auto f = j.p.terminar();
  EXPECT_TRUE(salio_bien(f));
  EXPECT_EQ(read_bytes(j.p.carpeta() / "s.obj").size(), 147u);
  EXPECT_EQ(f.out,
            "pisos ganados 0   puntaje 0\n"
            "score firmado en s.obj · 1 jugadas · 147 bytes\n"
            "verificalo con: brimtal-vozudaz-verify s.obj\n");
}

TEST(Escenario, ArrowIntoTheEdgeIsRefused) {
  SIN_ENTORNO_SALTAR();
  Doble j;
  // Plan headlessly: walk towards the left edge until the board refuses a step.
  auto sesion = sesion_de(FECHA, jugador(), vozudaz_del_dia(FECHA));
  std::vector<std::uint8_t> plan;
  std::optional<std::uint8_t> rechazo;
  for (int i = 0; i < 8 && !rechazo; ++i) {
    for (std::uint8_t d : {2, 0, 3, 1}) {
      if (!sesion.motor.piso.legal(static_cast<brimtal_vozudaz_core::Jugada>(d))) {
        rechazo = d;
        break;
      }
    }
    if (!rechazo) {
      plan.push_back(2);
      if (sesion.jugar(std::uint8_t{2}) != brimtal_vozudaz_core::Registro::REGISTRADA) plan.back() = 4, (void)sesion.jugar(std::uint8_t{4});
    }
  }
  ASSERT_TRUE(rechazo) << "no refused move found on the day's board";
  // A dead-end warning would take the banner's place.
  ASSERT_TRUE(sesion.motor.avisos().empty()) << "the planned board shows a dead-end warning";

  ASSERT_TRUE(j.abrir());
  std::vector<std::uint8_t> jugadas;
  for (auto d : plan) ASSERT_TRUE(jugar(j, jugadas, d));
  const std::string tecla = tecla_de(j.e, *rechazo);
  j.tecla(tecla);
  ASSERT_EQ(j.e.modelo().error, textos::RECHAZADA) << "the headless game did not refuse " << tecla;
  EXPECT_TRUE(banner_visto(j, 0, "refusal")) << "after pressing " << tecla;
  EXPECT_TRUE(como_el_espejo(j, "rechazo", "the refusal banner over the unchanged board"));
  // The next accepted move must leave exactly the record without the refused one: the refusal
  // reached the game (keys arrive in order) and changed nothing.
  EXPECT_TRUE(jugar(j, jugadas, 4)) << "a refused move changed the score file";
  j.p.tecla("q");
  EXPECT_TRUE(salio_bien(j.p.terminar()));
}

TEST(Escenario, TwelveRestartsEndTheMatch) {
  SIN_ENTORNO_SALTAR();
  Doble j;
  ASSERT_TRUE(j.abrir());
  std::vector<std::uint8_t> jugadas;
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(jugar(j, jugadas, 5));
  // The history is written behind the frame: wait for it as for the score file.
  const auto historial = j.p.carpeta() / "datos" / "brimtal" / "historial.obj";
  const std::vector<std::uint8_t> vacio{0x01, 0x00};
  EXPECT_TRUE(Partida::esperar([&] { return read_bytes(historial) == vacio; }, 20s))
      << "the history file holds " << read_bytes(historial).size() << " bytes, not the empty history";
  const auto archivo = read_bytes(j.p.carpeta() / "s.obj");
  ASSERT_TRUE(j.e.modelo().motor().terminada) << "twelve restarts did not end the headless match";

  EXPECT_TRUE(banner_visto(j, 2, "end-of-match"));
  EXPECT_TRUE(como_el_espejo(j, "fin", "the end of the match: its banner and the veil over the board"));

  // After the end an arrow only walks the figure: the picture changes, the file does not.
  const Imagen fin = j.p.captura();
  const auto antes = j.e.modelo().motor().piso.jugador;
  j.tecla("Up");
  j.e.reposar();
  const auto reposo = j.e.modelo().reposo;
  ASSERT_TRUE(reposo && !(reposo->x == antes.x && reposo->y == antes.y))
      << "the headless walk up is blocked on this board";
  EXPECT_TRUE(Partida::esperar([&] { return j.p.captura() != fin; }, 20s)) << "the walk did not move the figure";
  EXPECT_TRUE(como_el_espejo(j, "paseo", "the figure one cell up after its walk"));
  EXPECT_EQ(read_bytes(j.p.carpeta() / "s.obj"), archivo) << "the walk after the end changed the score file";

  // Wait and restart do nothing now; the outfit key after them shows they were handled.
  j.tecla("space");
  j.tecla("r");
  j.tecla("t");
  EXPECT_TRUE(como_el_espejo(j, "fin-traje-1", "the ended match in the next outfit"));
  EXPECT_EQ(read_bytes(j.p.carpeta() / "s.obj"), archivo) << "a move after the end changed the score file";
  j.p.tecla("q");
  EXPECT_TRUE(salio_bien(j.p.terminar()));
}

// The twin's own saves run behind it as the window's do, yet what it paints at rest must describe
// its file after the last move: the scenarios compare the window's status line with it.
TEST(Espejo, PaintsTheStatusOfItsLastSaveAtRest) {
  Espejo e(ARGS, ID);
  std::vector<std::uint8_t> jugadas;
  for (int i = 0; i < 12; ++i) {
    e.tecla("r");
    jugadas.push_back(5);
  }
  e.reposar();
  const std::string estado = fmt::format("s.obj · 12 jugadas · {} bytes", esperado(jugadas).size());
  std::vector<std::string> lineas;  // the status line, and whatever else names moves
  for (const std::string& t : e2e::textos_en(e.montar(1280, 800), {0, 0, 1280, 800})) {
    if (t.find("jugadas") != std::string::npos) lineas.push_back(t);
  }
  EXPECT_TRUE(std::any_of(lineas.begin(), lineas.end(), [&](const std::string& t) { return t.ends_with(estado); }))
      << "no text ends with \"" << estado << "\", the texts that name moves: " << resumen(lineas);
}

// Whether a picture shows, in the band where the board centres its celebration, text in the
// accent colour over the background. The text fades out over 1.6 s, so faint ink counts too:
// a slow machine may present only a few frames of it.
bool festeja(const Imagen& v, Region banda, Pixel fondo, Pixel acento) {
  if (v.vacia()) return false;
  std::size_t tinta = 0;
  const auto canal = [](Pixel p, int c) { return c == 0 ? p.r : c == 1 ? p.g : p.b; };
  int fuerte = 0;
  for (int c = 1; c < 3; ++c) {
    if (std::abs(canal(acento, c) - canal(fondo, c)) > std::abs(canal(acento, fuerte) - canal(fondo, fuerte))) fuerte = c;
  }
  for (int y = banda.y0; y < banda.y1; ++y) {
    for (int x = banda.x0; x < banda.x1; ++x) {
      const Pixel p = v.en(x, y);
      const double a = double(canal(p, fuerte) - canal(fondo, fuerte)) / (canal(acento, fuerte) - canal(fondo, fuerte));
      if (a < 0.2 || a > 1.05) continue;
      bool en_linea = true;
      for (int c = 0; c < 3; ++c) {
        en_linea &= std::abs(canal(p, c) - (canal(fondo, c) + a * (canal(acento, c) - canal(fondo, c)))) <= 8;
      }
      tinta += en_linea;
    }
  }
  return tinta >= 40;
}

TEST(Escenario, WinningTheFirstFloor) {
  SIN_ENTORNO_SALTAR();
  namespace g = brimtal_vozudaz_core::generador;
  const std::uint64_t semilla = vozudaz_del_dia(FECHA);
  const auto camino = g::generar_piso(g::semilla_de_piso(semilla, 0), g::LARGO_CAMINATA,
                                      g::nivel_de(g::indice_de_nivel(semilla, 0)))
                          .value()
                          .jugadas;
  Doble j;
  ASSERT_TRUE(j.abrir());

  // Where the celebration is written: a band around 0.3 of the board's height, centred on it.
  const auto m0 = j.montar();
  const auto nodo = e2e::tablero(m0);
  ASSERT_TRUE(nodo) << "the first screen has no board";
  const auto r = *m0.rect(*nodo);
  const int cx = static_cast<int>(r.x + r.w / 2), cy = static_cast<int>(r.y + 0.3f * r.h);
  const Region banda{std::max(cx - 200, 0), std::max(cy - 20, 0), std::min(cx + 200, j.ancho), std::min(cy + 20, j.alto)};
  const auto& tema = figuras::TRAJES[0].tema;
  const Pixel fondo = de_color(tema.bg_app), acento = de_color(tema.accent);
  ASSERT_FALSE(festeja(j.e.pintar(j.ancho, j.alto), banda, fondo, acento)) << "the band shows accent text before any win";

  std::vector<std::uint8_t> jugadas;
  for (auto d : camino) ASSERT_TRUE(jugar(j, jugadas, static_cast<std::uint8_t>(d)));
  // Only the band is read while waiting: a whole window takes too long to catch a fading text.
  const Region sola{0, 0, banda.x1 - banda.x0, banda.y1 - banda.y0};
  EXPECT_TRUE(Partida::esperar(
      [&] { return festeja(j.p.captura(banda.x0, banda.y0, sola.x1, sola.y1), sola, fondo, acento); }, 20s))
      << "the player saw no \"¡piso ganado!\" over the board";
  e2e::guardar_imagen("festejo", j.p.captura());

  // The next floor at the next level, as the generator says.
  ASSERT_EQ(j.e.modelo().motor().ganados, 1u);
  const auto m = j.montar();
  const auto piso = e2e::valor_de(m, "piso"), nivel = e2e::valor_de(m, "nivel");
  ASSERT_TRUE(piso && nivel) << "the panel has no floor or level row";
  const std::string siguiente(g::nivel_de(g::indice_de_nivel(semilla, 1)).nombre);
  EXPECT_EQ(m.node(*piso).text->text, "2");
  EXPECT_EQ(m.node(*nivel).text->text, siguiente);
  const Imagen pantalla = j.p.captura();
  EXPECT_TRUE(como_el_espejo(j, "piso-2", "the panel's floor number 2", e2e::region_de(*m.rect(*piso), pantalla)));
  EXPECT_TRUE(como_el_espejo(j, "nivel-siguiente", "the panel's level " + siguiente, e2e::region_de(*m.rect(*nivel), pantalla)));
  EXPECT_TRUE(como_el_espejo(j, "ganado", "the second floor with the won figure in the panel"));

  auto sesion = sesion_de(FECHA, jugador(), semilla);
  for (auto d : jugadas) (void)sesion.jugar(d);
  ASSERT_EQ(sesion.motor.ganados, 1u);
  EXPECT_EQ(sesion.motor.piso_n, 1u);
  j.p.tecla("q");
  const auto f = j.p.terminar();
  EXPECT_TRUE(salio_bien(f));
  EXPECT_EQ(f.out.substr(0, f.out.find('\n')), fmt::format("pisos ganados 1   puntaje {}", 1000 + sesion.motor.puntaje));
}

TEST(Escenario, OutfitKeyCyclesTheBackground) {
  SIN_ENTORNO_SALTAR();
  Doble j;
  ASSERT_TRUE(j.abrir());
  for (std::size_t i = 1; i <= 3; ++i) {
    j.tecla("t");
    const auto& tema = figuras::TRAJES[i % 3].tema;
    const Pixel fondo = de_color(tema.bg_app);
    EXPECT_TRUE(Partida::esperar([&] { return e2e::color_dominante(j.p.captura()) == fondo; }, 20s))
        << "after " << i << " presses of t the background is not " << tema.name << "'s bg_app " << texto(fondo);
    EXPECT_TRUE(como_el_espejo(j, fmt::format("traje-{}", i % 3), fmt::format("the screen in outfit {}", i % 3)));
  }
  j.p.tecla("q");
  EXPECT_TRUE(salio_bien(j.p.terminar()));
}

TEST(Escenario, CameraKeysAndWheelChangeThePictureAndZeroRestoresIt) {
  SIN_ENTORNO_SALTAR();
  Doble j;
  ASSERT_TRUE(j.abrir());
  j.e.reposar();
  const Imagen inicial = j.e.pintar(j.ancho, j.alto);
  ASSERT_TRUE(muestra(j.p, {inicial}, j.montar(), "camara-inicial", "the first screen"));

  j.tecla("g");
  ASSERT_TRUE(como_el_espejo(j, "girado", "the board turned a quarter"));

  // The wheel zooms one step; which way depends on the desktop's wheel direction, so either
  // step is the right picture.
  const auto m = j.montar();
  const auto nodo = e2e::tablero(m);
  ASSERT_TRUE(nodo) << "the screen has no board";
  const auto r = *m.rect(*nodo);
  std::vector<Imagen> pasos;
  for (float d : {-1.0f, 1.0f}) {
    Espejo otro(ARGS, ID);
    otro.tecla("g");
    otro.enviar(msg::Rueda{d});
    otro.reposar();
    pasos.push_back(otro.pintar(j.ancho, j.alto));
  }
  j.p.rueda(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2), true);
  EXPECT_TRUE(muestra(j.p, pasos, m, "acercado", "the turned board one zoom step nearer or farther"));

  j.tecla("0");
  EXPECT_TRUE(muestra(j.p, {inicial}, m, "enderezado", "the camera back where it started"));
  j.p.tecla("q");
  EXPECT_TRUE(salio_bien(j.p.terminar()));
}

// The window is made larger than it opened, then the level menu is opened from the panel,
// which now sits further right: the menu opens under its trigger, so a click where the last
// row is laid out for the real window size picks that row.
TEST(Escenario, TheLevelMenuOfAResizedWindowOpensAtItsTrigger) {
  SIN_ENTORNO_SALTAR();
  Doble j;
  ASSERT_TRUE(j.abrir());
  // Pixels off the screen cannot be read, so the window grows to 1400 × 900 only as far as the
  // screen has room for it where it stands.
  const auto lugar = j.p.lugar();
  ASSERT_TRUE(lugar) << j.p.fallo_de_lectura();
  const int ancho = std::min(1400, lugar->ancho_libre()), alto = std::min(900, lugar->alto_libre());
  if (ancho <= j.ancho || alto < j.alto) {
    GTEST_SKIP() << fmt::format(
        "the {}×{} screen has no room for the window to grow: it opened at {}×{} at ({},{}), and a larger one "
        "would reach off the screen, where its pixels cannot be read",
        lugar->pantalla_ancho, lugar->pantalla_alto, j.ancho, j.alto, lugar->x, lugar->y);
  }
  ASSERT_TRUE(j.p.redimensionar(ancho, alto))
      << "the window did not take the size " << ancho << "×" << alto << "; the last read of it: " << j.p.fallo_de_lectura();
  j.ancho = ancho;
  j.alto = alto;
  ASSERT_TRUE(j.aparcar_puntero());
  ASSERT_TRUE(como_el_espejo(j, "redimensionada", fmt::format("the first screen at {} × {}", ancho, alto)));

  const auto m = j.montar();
  std::optional<std::size_t> disparador;
  for (std::size_t i = 0; i < m.size() && !disparador; ++i) {
    if (!m.node(i).rare().on_click_screen) continue;
    if (const auto c = m.click(i); c && std::holds_alternative<msg::AbrirNiveles>(*c)) disparador = i;
  }
  ASSERT_TRUE(disparador) << "the headless game shows no level trigger";
  const auto t = *m.rect(*disparador);
  j.p.click(static_cast<int>(t.x + t.w / 2), static_cast<int>(t.y + t.h / 2));
  j.e.enviar(*m.click(*disparador));

  const auto menu = j.e.montar_menu(j.ancho, j.alto);
  ASSERT_TRUE(menu) << "the headless game opened no menu";
  const auto hondo = menu->find_text("hondo");
  ASSERT_TRUE(hondo);
  const auto r = *menu->rect(*hondo);
  EXPECT_GE(r.x, t.x) << "the menu is laid out away from its trigger";
  // The menu is on the screen once the row's pixels are no longer the panel's.
  const Imagen sin_menu = j.e.pintar(j.ancho, j.alto);
  const Region fila = e2e::region_de(r, sin_menu);
  EXPECT_TRUE(Partida::esperar([&] { return e2e::diferencia(j.p.captura(), sin_menu, fila).pixeles > 0; }, 20s))
      << "the level menu never showed where its last row is laid out";
  j.p.click(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2));

  const std::uint64_t semilla = con_nivel(vozudaz_del_dia(FECHA), 4);
  j.p.tecla("space");
  const auto archivo = j.p.carpeta() / fmt::format("brimtal-vozudaz-{}-{}.obj", FECHA, semilla);
  const auto bytes = esperado({4}, semilla);
  EXPECT_TRUE(Partida::esperar([&] { return read_bytes(archivo) == bytes; }, 20s))
      << "the click on the last row did not start the fifth level's world; the program's last lines:\n"
      << j.p.ultimas_lineas_de_error();
  j.p.tecla("q");
  EXPECT_TRUE(salio_bien(j.p.terminar()));
}

// Keys typed right behind q, without waiting: the report and the file agree, and the file
// holds no move typed after q.
TEST(Escenario, KeysRightBehindQuitChangeNothing) {
  SIN_ENTORNO_SALTAR();
  Partida p(ARGS, ID);
  ASSERT_TRUE(p.esperar_ventana()) << "the window never appeared";
  p.teclas({"q", "Left", "Up", "space", "Down", "r", "Right"});
  const auto f = p.terminar();
  EXPECT_TRUE(salio_bien(f));
  EXPECT_EQ(f.out, QUIT_SIN_JUGADAS);
  EXPECT_EQ(read_bytes(p.carpeta() / "s.obj"), esperado({}));
}

// Another copy of the game in the middle of a write of `destino`: this process holds the file's
// temporary, locked, until `soltar`, and sees every time the game opens it (a save of the game
// that meets it fails at once).
class TemporalRetenido {
 public:
  explicit TemporalRetenido(const std::filesystem::path& destino) : ruta_(atomic_file::temporary_for(destino)) {
    fd_ = ::open(ruta_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) soltar();
    aviso_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (aviso_ >= 0 && ::inotify_add_watch(aviso_, ruta_.c_str(), IN_OPEN) < 0) {
      ::close(aviso_);
      aviso_ = -1;
    }
  }
  TemporalRetenido(const TemporalRetenido&) = delete;
  TemporalRetenido& operator=(const TemporalRetenido&) = delete;
  ~TemporalRetenido() {
    soltar();
    if (aviso_ >= 0) ::close(aviso_);
  }

  [[nodiscard]] bool listo() const { return fd_ >= 0 && aviso_ >= 0; }
  // Waits until the game has opened the temporary (a save that met it); false on timeout.
  [[nodiscard]] bool esperar_intento(std::chrono::milliseconds limite) const {
    return Partida::esperar(
        [&] {
          alignas(inotify_event) char buf[4096];
          return ::read(aviso_, buf, sizeof buf) > 0;
        },
        limite);
  }
  // The other copy's write is given up: the temporary goes.
  void soltar() {
    if (fd_ < 0) return;
    ::unlink(ruta_.c_str());
    ::close(fd_);
    fd_ = -1;
  }

 private:
  std::filesystem::path ruta_;
  int fd_{-1};
  int aviso_{-1};
};

// A full disk under the score file's folder ("disco" in the game's folder): a small file system
// of its own that `llenar` fills, so that the next save fails for want of room, and `liberar`
// empties again. Where no file system can be mounted (no right to), another copy of the game
// holding the file's temporary makes the save fail in its place, and letting it go frees it.
class DiscoLleno {
 public:
  // Makes the folder, before the game starts.
  explicit DiscoLleno(const std::filesystem::path& carpeta) : disco_(carpeta / "disco") {
    std::filesystem::create_directories(disco_);
    montado_ = ::mount("tmpfs", disco_.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
  }
  DiscoLleno(const DiscoLleno&) = delete;
  DiscoLleno& operator=(const DiscoLleno&) = delete;
  ~DiscoLleno() {
    otro_.reset();
    if (aviso_ >= 0) ::close(aviso_);
    if (montado_) ::umount2(disco_.c_str(), MNT_DETACH);
  }

  [[nodiscard]] const std::filesystem::path& carpeta() const { return disco_; }
  // Why a save fails while the disk is full.
  [[nodiscard]] std::string porque() const {
    return std::make_error_code(montado_ ? std::errc::no_space_on_device : std::errc::resource_unavailable_try_again)
        .message();
  }
  [[nodiscard]] ::testing::AssertionResult llenar() {
    if (!montado_) {
      otro_.emplace(disco_ / "s.obj");
      return otro_->listo() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no other writer";
    }
    // A failed save removes its temporary: that is how the test sees it.
    aviso_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (aviso_ < 0 || ::inotify_add_watch(aviso_, disco_.c_str(), IN_DELETE) < 0) {
      return ::testing::AssertionFailure() << "the folder cannot be watched";
    }
    std::FILE* f = std::fopen((disco_ / "relleno").c_str(), "wb");
    if (!f) return ::testing::AssertionFailure() << "the filler cannot be made";
    const std::vector<char> bloque(4096, 'x');
    while (std::fwrite(bloque.data(), 1, bloque.size(), f) == bloque.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    return ::testing::AssertionSuccess();
  }
  // Waits until a save met the full disk; false on timeout.
  [[nodiscard]] bool esperar_fallo(std::chrono::milliseconds limite) const {
    if (otro_) return otro_->esperar_intento(limite);
    const std::string temporal = atomic_file::temporary_for(disco_ / "s.obj").filename().string();
    return Partida::esperar(
        [&] {
          alignas(inotify_event) char buf[4096];
          const ssize_t n = ::read(aviso_, buf, sizeof buf);
          for (ssize_t i = 0; i < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + i);
            if (e->len > 0 && temporal == e->name) return true;
            i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
          }
          return false;
        },
        limite);
  }
  void liberar() {
    otro_.reset();
    std::filesystem::remove(disco_ / "relleno");
  }

 private:
  std::filesystem::path disco_;
  bool montado_{false};
  int aviso_{-1};
  std::optional<TemporalRetenido> otro_;
};

// How the run is left, but for q.
enum class Salida : std::uint8_t { CerrarVentana, Sigterm, Sigint, Sighup, PantallaPerdida, VentanaDestruida };

// The player leaves right after a move, not by q: the window manager's close request, the
// desktop session's end (SIGTERM), Ctrl+C (SIGINT), the terminal closed (SIGHUP), the display
// server gone or the window destroyed by another X client. Every way is the one end of the run: a save that failed (a full disk) is tried
// once more; when it still fails, standard error names the file and why, and the status is 1, as
// after q. When it lands, or when every save had landed, nothing is said and the status is 0.
// None of them prints the quit report.
void salir_sin_q(Salida salida) {
  enum class Antes : std::uint8_t { TodoEscrito, FalloQueSigue, FalloLiberado };
  struct Caso {
    const char* que;
    Antes antes;
  };
  const Caso casos[] = {
      {"every save landed", Antes::TodoEscrito},
      {"the last save failed on a full disk and still fails", Antes::FalloQueSigue},
      {"the last save failed on a full disk, which was freed before leaving", Antes::FalloLiberado},
  };
  const std::vector<std::string> args{"--date", "20250101", "--out", "disco/s.obj"};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    std::optional<e2e::PantallaPropia> pantalla;
    if (salida == Salida::PantallaPerdida) {
      pantalla.emplace();
      ASSERT_TRUE(pantalla->lista()) << "no display server of the test's own could be started";
    }
    std::optional<DiscoLleno> disco;
    Partida p(args, ID, [&](const std::filesystem::path& carpeta) { disco.emplace(carpeta); });
    ASSERT_TRUE(p.esperar_ventana()) << "the window never appeared; the program's last lines:\n"
                                     << p.ultimas_lineas_de_error();
    const auto archivo = disco->carpeta() / "s.obj";
    p.tecla("space");
    ASSERT_TRUE(Partida::esperar([&] { return read_bytes(archivo) == esperado({4}); }, 20s))
        << "the first move was not saved; the program's last lines:\n" << p.ultimas_lineas_de_error();
    if (c.antes != Antes::TodoEscrito) {
      ASSERT_TRUE(disco->llenar());
      p.tecla("space");
      ASSERT_TRUE(disco->esperar_fallo(20s)) << "the second move's save never met the full disk; the last lines:\n"
                                             << p.ultimas_lineas_de_error();
      if (c.antes == Antes::FalloLiberado) disco->liberar();
    }
    switch (salida) {
      case Salida::CerrarVentana: p.cerrar_ventana(); break;
      case Salida::Sigterm: ::kill(p.pid(), SIGTERM); break;
      case Salida::Sigint: ::kill(p.pid(), SIGINT); break;
      case Salida::Sighup: ::kill(p.pid(), SIGHUP); break;
      case Salida::PantallaPerdida: pantalla->cortar(); break;
      case Salida::VentanaDestruida: p.destruir_ventana(); break;
    }
    const auto f = p.terminar();
    EXPECT_EQ(f.out, "");
    const std::string fallo = "brimtal: no pude escribir el score en disco/s.obj: " + disco->porque() + "\n";
    switch (c.antes) {
      case Antes::TodoEscrito:
        EXPECT_EQ(f.status, 0) << f.err;
        EXPECT_EQ(f.err.find("brimtal: no pude"), std::string::npos) << f.err;
        EXPECT_EQ(read_bytes(archivo), esperado({4}));
        break;
      case Antes::FalloQueSigue:
        EXPECT_EQ(f.status, 1) << f.err;
        EXPECT_NE(f.err.find(fallo), std::string::npos) << f.err;
        EXPECT_EQ(read_bytes(archivo), esperado({4}));
        break;
      case Antes::FalloLiberado:
        EXPECT_EQ(f.status, 0) << f.err;
        EXPECT_EQ(f.err.find("brimtal: no pude"), std::string::npos) << f.err;
        EXPECT_EQ(read_bytes(archivo), esperado({4, 4}));
        break;
    }
  }
}

TEST(Escenario, ClosingTheWindowFinishesTheSavesAndNamesARecordLeftUnwritten) {
  SIN_ENTORNO_SALTAR();
  salir_sin_q(Salida::CerrarVentana);
}

TEST(Escenario, TheSessionsEndBySigtermFinishesTheSavesAndNamesARecordLeftUnwritten) {
  SIN_ENTORNO_SALTAR();
  salir_sin_q(Salida::Sigterm);
}

TEST(Escenario, CtrlCBySigintFinishesTheSavesAndNamesARecordLeftUnwritten) {
  SIN_ENTORNO_SALTAR();
  salir_sin_q(Salida::Sigint);
}

TEST(Escenario, TheTerminalClosedBySighupFinishesTheSavesAndNamesARecordLeftUnwritten) {
  SIN_ENTORNO_SALTAR();
  salir_sin_q(Salida::Sighup);
}

TEST(Escenario, ALostDisplayFinishesTheSavesAndNamesARecordLeftUnwritten) {
  SIN_ENTORNO_SALTAR();
  salir_sin_q(Salida::PantallaPerdida);
}

TEST(Escenario, TheWindowDestroyedByAnotherXClientFinishesTheSavesAndNamesARecordLeftUnwritten) {
  SIN_ENTORNO_SALTAR();
  salir_sin_q(Salida::VentanaDestruida);
}

// The lines of a program's standard error that are the game's own ("brimtal: …").
std::vector<std::string> lineas_del_juego(const std::string& err) {
  std::vector<std::string> lineas;
  for (std::size_t desde = 0; desde < err.size();) {
    const std::size_t fin = std::min(err.find('\n', desde), err.size());
    if (err.compare(desde, 9, "brimtal: ") == 0) lineas.push_back(err.substr(desde, fin - desde));
    desde = fin + 1;
  }
  return lineas;
}

// q with a standard output that takes nothing, as `./run | sleep 600` gives the game once the
// build's lines have filled the pipe: the game does not wait on it past the end's bound, but
// writes the record, says on standard error that the report could not be written and ends with
// status 1.
TEST(Escenario, QuitIntoAFullPipeNobodyReadsEndsWithStatusOneAndSaysTheReportWentUnwritten) {
  SIN_ENTORNO_SALTAR();
  test_support::FullPipe tubo;
  Partida p(ARGS, ID, {}, tubo.write_end());
  ASSERT_TRUE(p.esperar_ventana()) << "the window never appeared; the program's last lines:\n"
                                   << p.ultimas_lineas_de_error();
  p.tecla("q");
  const auto f = p.terminar();
  EXPECT_EQ(f.status, 1) << (f.status == -2 ? "the game was still running and was killed\n" : "") << f.err;
  EXPECT_EQ(lineas_del_juego(f.err), std::vector<std::string>{"brimtal: no pude escribir el informe en la salida "
                                                              "estandar: la escritura no termino a tiempo"})
      << f.err;
  EXPECT_EQ(read_bytes(p.carpeta() / "s.obj"), esperado({}));
}

// The game started with standard streams it cannot use, as launchers start it: closed (`2>&-`)
// or a pipe nobody reads, full. None of them holds it up: the window shows, a move is saved and
// q ends the game within its bound, with status 0, or 1 where the quit report could not be said.
// No descriptor the game opens itself (its display connection, its files) takes the number of a
// closed stream: those are /dev/null while it runs, so none of the game's text reaches the
// display connection, which goes on working.
TEST(Escenario, StandardStreamsClosedOrFullHoldNothingUp) {
  SIN_ENTORNO_SALTAR();
  using e2e::Flujo;
  enum class Como : std::uint8_t { DelArnes, Cerrado, Lleno };
  struct Caso {
    const char* que;
    Como entrada, salida, error;
    int status;
  };
  const Caso casos[] = {
      {"standard output closed", Como::DelArnes, Como::Cerrado, Como::DelArnes, 0},
      {"standard error closed", Como::DelArnes, Como::DelArnes, Como::Cerrado, 0},
      {"all three closed", Como::Cerrado, Como::Cerrado, Como::Cerrado, 0},
      {"standard error a full pipe nobody reads", Como::DelArnes, Como::DelArnes, Como::Lleno, 0},
      {"standard output and error full pipes nobody reads", Como::DelArnes, Como::Lleno, Como::Lleno, 1},
  };
  const std::string informe = "pisos ganados 0   puntaje 0\nscore firmado en s.obj · 1 jugadas · 147 bytes\n"
                              "verificalo con: brimtal-vozudaz-verify s.obj\n";
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    std::optional<test_support::FullPipe> salida_llena, error_lleno;
    const auto flujo = [](Como como, std::optional<test_support::FullPipe>& lleno) {
      if (como == Como::Cerrado) return Flujo::cerrado();
      if (como == Como::DelArnes) return Flujo{};
      lleno.emplace();
      return Flujo::en(lleno->write_end());
    };
    e2e::Flujos flujos;
    flujos.entrada = c.entrada == Como::Cerrado ? Flujo::cerrado() : Flujo{};
    flujos.salida = flujo(c.salida, salida_llena);
    flujos.error = flujo(c.error, error_lleno);
    Partida p(ARGS, ID, {}, -1, flujos);
    ASSERT_TRUE(p.esperar_ventana()) << "the window never appeared; the program's last lines:\n"
                                     << p.ultimas_lineas_de_error();
    const Como como[] = {c.entrada, c.salida, c.error};
    for (int fd = 0; fd <= 2; ++fd) {
      if (como[fd] == Como::Cerrado) {
        EXPECT_EQ(p.descriptor(fd), "/dev/null") << "descriptor " << fd;
      }
    }
    p.tecla("space");
    ASSERT_TRUE(Partida::esperar([&] { return read_bytes(p.carpeta() / "s.obj") == esperado({4}); }, 20s))
        << "the move was not saved; the program's last lines:\n" << p.ultimas_lineas_de_error();
    p.tecla("q");
    const auto f = p.terminar();
    EXPECT_EQ(f.status, c.status) << (f.status == -2 ? "the game was still running and was killed\n" : "") << f.err;
    EXPECT_EQ(read_bytes(p.carpeta() / "s.obj"), esperado({4}));
    if (c.salida == Como::DelArnes) {
      EXPECT_EQ(f.out, informe);
    }
    // A stream that took nothing got nothing, not even half a line.
    if (salida_llena) {
      EXPECT_EQ(salida_llena->drain(), "");
    }
    if (error_lleno) {
      EXPECT_EQ(error_lleno->drain(), "");
    }
    if (c.error == Como::DelArnes) {
      EXPECT_EQ(lineas_del_juego(f.err), std::vector<std::string>{}) << f.err;
    }
  }
}

// Clicks the middle of the first screen's seed field, selects what it holds and types 42 and
// Enter. When `ocupado` the game is held still from before a change of focus until after the
// click, so that it reads both in one batch, as a busy game does.
::testing::AssertionResult escribir_42_en_el_campo(Doble& j, bool ocupado) {
  const auto m = j.montar();
  const auto campos = m.find_role(quorvel_compositor::Role::TextInput);
  if (campos.empty()) return ::testing::AssertionFailure() << "the first screen has no seed field";
  const auto r = *m.rect(campos.front());
  if (ocupado) {
    j.p.detener();
    j.p.volver_a_enfocar();
  }
  j.p.click(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2));
  if (ocupado) j.p.seguir();
  j.p.tecla("ctrl+a");
  j.p.escribir("42");
  j.p.tecla("Return");
  return ::testing::AssertionSuccess();
}

// Space, after which the first move must be saved to seed 42's own file.
::testing::AssertionResult una_espera_en_el_mundo_42(Doble& j) {
  j.p.tecla("space");
  const auto archivo = j.p.carpeta() / "brimtal-vozudaz-20250101-42.obj";
  const auto bytes = esperado({4}, 42);
  if (Partida::esperar([&] { return read_bytes(archivo) == bytes; }, 20s)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "after typing 42 and Enter, the first move was not saved to the seed's own file; the program's last lines:\n"
         << j.p.ultimas_lineas_de_error(20);
}

// The player gives the window the focus and clicks the seed field while the game is busy: the
// click still reaches the field.
TEST(Escenario, AClickReadTogetherWithAFocusChangeStillReachesTheSeedField) {
  SIN_ENTORNO_SALTAR();
  Doble j;
  ASSERT_TRUE(j.abrir());
  ASSERT_TRUE(escribir_42_en_el_campo(j, true));
  EXPECT_TRUE(una_espera_en_el_mundo_42(j)) << "(a click the game read together with the focus change)";
  j.p.tecla("q");
  EXPECT_TRUE(salio_bien(j.p.terminar()));
}

TEST(Escenario, SeedFieldStartsAnotherWorld) {
  SIN_ENTORNO_SALTAR();
  Doble j;
  ASSERT_TRUE(j.abrir());
  ASSERT_TRUE(escribir_42_en_el_campo(j, false));
  // The same end as typing into the field: 42 written there and Generar.
  j.e.enviar(msg::ElegirVozudaz{42});
  ASSERT_TRUE(j.aparcar_puntero());

  const auto m = j.montar();
  const auto prestada = m.find_text("vozudaz prestada — no es la del dia");
  ASSERT_TRUE(prestada) << "the headless game does not call seed 42 borrowed";
  const Imagen pantalla = j.p.captura();
  EXPECT_TRUE(como_el_espejo(j, "semilla-42-estado", "\"vozudaz prestada — no es la del dia\" under the field",
                             e2e::region_de(*m.rect(*prestada), pantalla)))
      << "the program's last lines:\n" << j.p.ultimas_lineas_de_error(30);
  EXPECT_TRUE(como_el_espejo(j, "semilla-42", "the board of seed 42 with 42 in the field"));

  EXPECT_TRUE(una_espera_en_el_mundo_42(j));
  EXPECT_FALSE(std::filesystem::exists(j.p.carpeta() / "s.obj"));
  j.p.tecla("q");
  EXPECT_TRUE(salio_bien(j.p.terminar()));
}

// Another program's window is gone before the game's answer to it: a program that asked for the
// seed the player copied (Ctrl+A, Ctrl+C), or the source of a drag over the window. The game is
// held still meanwhile, as a busy or stopped (Ctrl+Z) game is, so that it answers a window that
// is gone. The answer is dropped, or the drag ends, standard error says so once, and the game
// goes on: a move after it is saved and q ends with status 0.
TEST(Escenario, AnotherProgramsWindowGoneBeforeTheGamesAnswerEndsNothing) {
  SIN_ENTORNO_SALTAR();
  struct Caso {
    const char* que;
    bool copiar;  // the seed copied first
    std::function<void(Partida&)> desaparecer;
    const char* resultado;
  };
  const Caso casos[] = {
      {"a clipboard requester gone before the answer", true, [](Partida& p) { p.pedir_portapapeles_y_desaparecer(); },
       "the clipboard answer is dropped"},
      {"a drag whose source is gone", false, [](Partida& p) { p.arrastrar_y_desaparecer(); }, "the drag ends"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    Doble j;
    ASSERT_TRUE(j.abrir());
    Partida& p = j.p;
    if (c.copiar) {
      // The seed field's text selected and copied, then the field left for the board.
      const auto m = j.montar();
      const auto campos = m.find_role(quorvel_compositor::Role::TextInput);
      ASSERT_FALSE(campos.empty()) << "the first screen has no seed field";
      const auto r = *m.rect(campos.front());
      p.click(static_cast<int>(r.x + r.w / 2), static_cast<int>(r.y + r.h / 2));
      p.teclas({"ctrl+a", "ctrl+c", "Escape"});
      ASSERT_TRUE(Partida::esperar([&] { return p.portapapeles_con_dueno(); }, 20s))
          << "the copy never took the clipboard; the program's last lines:\n" << p.ultimas_lineas_de_error();
    }
    const auto archivo = p.carpeta() / "s.obj";
    p.tecla("space");
    ASSERT_TRUE(Partida::esperar([&] { return read_bytes(archivo) == esperado({4}); }, 20s))
        << "the first move was not saved; the program's last lines:\n" << p.ultimas_lineas_de_error();
    p.detener();
    c.desaparecer(p);
    p.seguir();
    p.tecla("space");
    EXPECT_TRUE(Partida::esperar([&] { return read_bytes(archivo) == esperado({4, 4}); }, 20s))
        << "the move after it was not saved; the program's last lines:\n" << p.ultimas_lineas_de_error();
    p.tecla("q");
    const auto f = p.terminar();
    EXPECT_TRUE(salio_bien(f));
    EXPECT_EQ(read_bytes(archivo), esperado({4, 4}));
    EXPECT_EQ(f.err.find("se perdió el display"), std::string::npos) << f.err;
    std::size_t dichas = 0;
    for (std::size_t at = f.err.find("rechazó"); at != std::string::npos; at = f.err.find("rechazó", at + 1)) ++dichas;
    EXPECT_EQ(dichas, 1u) << f.err;
    EXPECT_NE(f.err.find(std::string("; ") + c.resultado + ", sigo\n"), std::string::npos) << f.err;
  }
}

}  // namespace
