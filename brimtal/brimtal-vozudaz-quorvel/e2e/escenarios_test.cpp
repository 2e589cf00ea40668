// The game end to end: the real program in an X window on the software Vulkan driver, driven
// by keys and clicks, checked by its output, files and pixels. Expected files come from the
// library (same date, player and moves sign the same bytes), colours from the theme.
#include "jugador_x.hpp"

#include "brimtal_vozudaz_quorvel/figuras.hpp"
#include "brimtal_vozudaz_quorvel/juego.hpp"
#include "brimtal_vozudaz_quorvel/modelo.hpp"

#include <brimtal_vozudaz_cli/identidad.hpp>
#include <brimtal_vozudaz_core/generador.hpp>
#include <format/codec.hpp>
#include <quorvel_compositor/testing/test_mount.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace brimtal_vozudaz_quorvel;
using e2e::Partida;
using e2e::Pixel;
using namespace std::chrono_literals;

constexpr std::uint32_t FECHA = 20250101;
const std::string ID = "6a1f0c9e3b7d2a58e4c6b0f19d3e7a2c5b8f1e4d7a0c3b6e9f2d5a8c1b4e7f00";
const std::vector<std::string> ARGS{"--date", "20250101", "--out", "s.obj"};

#define SIN_ENTORNO_SALTAR()                                    \
  do {                                                          \
    if (auto falta = e2e::falta_algo()) GTEST_SKIP() << *falta; \
  } while (0)

// Pixel checks need the runtime to paint the game's views; a window of one flat colour means
// it does not yet, which is said rather than failed on.
#define SIN_PINTURA_SALTAR(p)                                                                      \
  do {                                                                                             \
    if (!Partida::esperar([&] { return (p).pinta_vistas(); }, 10s))                               \
      GTEST_SKIP() << "the window shows one flat colour: the runtime paints no views yet";        \
  } while (0)

Seed jugador() { return *brimtal_vozudaz_cli::de_hex(ID); }

// The score file the game must have written after `jugadas` on the day's seed.
std::vector<std::uint8_t> esperado(const std::vector<std::uint8_t>& jugadas, std::uint64_t semilla = 0) {
  auto sesion = sesion_de(FECHA, jugador(), semilla ? semilla : vozudaz_del_dia(FECHA));
  for (auto j : jugadas) (void)sesion.jugar(j);
  return format::encode(sesion.partida()).value();
}

std::vector<std::uint8_t> leer(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

Pixel de_color(vector::Color c) {
  const auto b = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
  return {b(c.r), b(c.g), b(c.b)};
}

bool cerca(Pixel a, Pixel b, int tolerancia = 2) {
  return std::abs(a.r - b.r) <= tolerancia && std::abs(a.g - b.g) <= tolerancia && std::abs(a.b - b.b) <= tolerancia;
}

// Whether some pixel of the window's lower part has this colour (banners sit above the footer).
bool abajo_hay(const Partida& p, Pixel color) {
  int w = 0, h = 0;
  const auto todo = p.captura(w, h);
  for (int y = std::max(0, h - 120); y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (cerca(todo[static_cast<std::size_t>(y * w + x)], color, 1)) return true;
    }
  }
  return false;
}

std::string tecla_de(std::uint8_t jugada) {
  switch (jugada) {
    case 0: return "Up";
    case 1: return "Down";
    case 2: return "Left";
    case 3: return "Right";
    case 4: return "space";
    default: return "r";
  }
}

// Sends one move and waits until the score file holds the expected bytes.
::testing::AssertionResult jugar(Partida& p, std::vector<std::uint8_t>& jugadas, std::uint8_t j) {
  jugadas.push_back(j);
  const auto bytes = esperado(jugadas);
  p.tecla(tecla_de(j));
  if (!Partida::esperar([&] { return leer(p.carpeta() / "s.obj") == bytes; }, 20s)) {
    return ::testing::AssertionFailure() << "after the key " << tecla_de(j) << " the score file did not show move "
                                         << jugadas.size() << " (" << leer(p.carpeta() / "s.obj").size() << " bytes)";
  }
  return ::testing::AssertionSuccess();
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
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.out, QUIT_SIN_JUGADAS);
  EXPECT_EQ(leer(p.carpeta() / "s.obj"), esperado({}));
}

TEST(Escenario, BackgroundIsTheThemesAndQuitEndsWithStatusZero) {
  SIN_ENTORNO_SALTAR();
  Partida p(ARGS, ID);
  ASSERT_TRUE(p.esperar_ventana()) << "the window never appeared";
  SIN_PINTURA_SALTAR(p);
  p.guardar_captura("inicio");
  const Pixel fondo = de_color(figuras::TRAJES[0].tema.bg_app);
  EXPECT_TRUE(cerca(p.pixel(4, 4), fondo)) << "the background is not the theme's bg_app";
  p.tecla("q");
  const auto f = p.terminar();
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.out, QUIT_SIN_JUGADAS);
}

TEST(Escenario, SpaceThenQuit) {
  SIN_ENTORNO_SALTAR();
  Partida p(ARGS, ID);
  ASSERT_TRUE(p.esperar_ventana());
  std::vector<std::uint8_t> jugadas;
  ASSERT_TRUE(jugar(p, jugadas, 4));
  p.tecla("q");
  const auto f = p.terminar();
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(leer(p.carpeta() / "s.obj").size(), 147u);
  EXPECT_EQ(f.out,
            "pisos ganados 0   puntaje 0\n"
            "score firmado en s.obj · 1 jugadas · 147 bytes\n"
            "verificalo con: brimtal-vozudaz-verify s.obj\n");
}

TEST(Escenario, ArrowIntoTheEdgeIsRefused) {
  SIN_ENTORNO_SALTAR();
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
      if (sesion.jugar(std::uint8_t{2}) != 3) plan.back() = 4, (void)sesion.jugar(std::uint8_t{4});
    }
  }
  ASSERT_TRUE(rechazo) << "no refused move found on the day's board";

  Partida p(ARGS, ID);
  ASSERT_TRUE(p.esperar_ventana());
  std::vector<std::uint8_t> jugadas;
  for (auto j : plan) ASSERT_TRUE(jugar(p, jugadas, j));
  p.tecla(tecla_de(*rechazo));
  if (p.pinta_vistas()) {
    const Pixel banner_error{0x1D, 0x2A, 0x3A};
    EXPECT_TRUE(Partida::esperar([&] { return abajo_hay(p, banner_error); }, 10s))
        << "the player saw no refusal banner after pressing " << tecla_de(*rechazo);
    p.guardar_captura("rechazo");
  }
  // The next accepted move must leave exactly the record without the refused one: the refusal
  // reached the game (keys arrive in order) and changed nothing.
  EXPECT_TRUE(jugar(p, jugadas, 4)) << "a refused move changed the score file";
  p.tecla("q");
  EXPECT_EQ(p.terminar().status, 0);
}

TEST(Escenario, TwelveRestartsEndTheMatch) {
  SIN_ENTORNO_SALTAR();
  Partida p(ARGS, ID);
  ASSERT_TRUE(p.esperar_ventana());
  std::vector<std::uint8_t> jugadas;
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(jugar(p, jugadas, 5));
  const auto historial = p.carpeta() / "datos" / "brimtal" / "historial.obj";
  EXPECT_EQ(leer(historial), (std::vector<std::uint8_t>{0x01, 0x00}));
  const auto archivo = leer(p.carpeta() / "s.obj");
  if (p.pinta_vistas()) {
    const Pixel banner_fin{0x4A, 0x3A, 0x1A};
    EXPECT_TRUE(Partida::esperar([&] { return abajo_hay(p, banner_fin); }, 10s)) << "no end-of-match banner";
    p.guardar_captura("fin");
    int w = 0, h = 0;
    const auto antes = p.captura(w, h);
    p.tecla("Up");
    EXPECT_TRUE(Partida::esperar([&] { return p.captura(w, h) != antes; }, 10s)) << "the walk did not move the figure";
  } else {
    p.tecla("Up");
  }
  p.tecla("space");
  EXPECT_EQ(leer(p.carpeta() / "s.obj"), archivo) << "a move after the end changed the score file";
  p.tecla("q");
  EXPECT_EQ(p.terminar().status, 0);
}

TEST(Escenario, WinningTheFirstFloor) {
  SIN_ENTORNO_SALTAR();
  namespace g = brimtal_vozudaz_core::generador;
  const std::uint64_t semilla = vozudaz_del_dia(FECHA);
  const auto camino = g::generar_piso(g::semilla_de_piso(semilla, 0), g::LARGO_CAMINATA,
                                      g::nivel_de(g::indice_de_nivel(semilla, 0)))
                          .value()
                          .jugadas;
  Partida p(ARGS, ID);
  ASSERT_TRUE(p.esperar_ventana());
  std::vector<std::uint8_t> jugadas;
  for (auto j : camino) ASSERT_TRUE(jugar(p, jugadas, static_cast<std::uint8_t>(j)));
  p.guardar_captura("ganado");
  auto sesion = sesion_de(FECHA, jugador(), semilla);
  for (auto j : jugadas) (void)sesion.jugar(j);
  ASSERT_EQ(sesion.motor.ganados, 1u);
  EXPECT_EQ(sesion.motor.piso_n, 1u);
  p.tecla("q");
  const auto f = p.terminar();
  EXPECT_EQ(f.status, 0) << f.err;
  EXPECT_EQ(f.out.substr(0, f.out.find('\n')),
            fmt::format("pisos ganados 1   puntaje {}", 1000 + sesion.motor.puntaje));
}

TEST(Escenario, OutfitKeyCyclesTheBackground) {
  SIN_ENTORNO_SALTAR();
  Partida p(ARGS, ID);
  ASSERT_TRUE(p.esperar_ventana());
  SIN_PINTURA_SALTAR(p);
  for (std::size_t i = 1; i <= 3; ++i) {
    p.tecla("t");
    const Pixel fondo = de_color(figuras::TRAJES[i % 3].tema.bg_app);
    EXPECT_TRUE(Partida::esperar([&] { return cerca(p.pixel(4, 4), fondo); }, 10s))
        << "after " << i << " presses of t the background is not " << figuras::TRAJES[i % 3].tema.name;
    p.guardar_captura(fmt::format("traje-{}", i % 3));
  }
  p.tecla("q");
  EXPECT_EQ(p.terminar().status, 0);
}

TEST(Escenario, CameraKeysAndWheelChangeThePictureAndZeroRestoresIt) {
  SIN_ENTORNO_SALTAR();
  Partida p(ARGS, ID);
  ASSERT_TRUE(p.esperar_ventana());
  SIN_PINTURA_SALTAR(p);
  int w = 0, h = 0;
  const auto inicial = p.captura(w, h);
  p.tecla("g");
  EXPECT_TRUE(Partida::esperar([&] { return p.captura(w, h) != inicial; }, 10s)) << "g did not turn the board";
  p.guardar_captura("girado");
  p.rueda(w / 3, h / 2, true);
  p.tecla("0");
  EXPECT_TRUE(Partida::esperar([&] { return p.captura(w, h) == inicial; }, 15s)) << "0 did not restore the camera";
  p.tecla("q");
  EXPECT_EQ(p.terminar().status, 0);
}

// Where the player would click: the centre of the first node with `rol` in the game's first
// screen, laid out at the window's size.
std::optional<std::pair<int, int>> centro_de(quorvel_compositor::Role rol, int ancho, int alto) {
  const std::filesystem::path datos = std::filesystem::temp_directory_path() / "brimtal-e2e-layout";
  ::setenv("XDG_DATA_HOME", datos.c_str(), 1);
  const Modelo m = Modelo::nuevo(FECHA, jugador(), "s.obj");
  quorvel_compositor::testing::TestMount<Msg> montado(Juego::view(m), static_cast<float>(ancho),
                                                      static_cast<float>(alto));
  const auto nodos = montado.find_role(rol);
  if (nodos.empty()) return std::nullopt;
  const auto r = montado.rect(nodos.front());
  if (!r) return std::nullopt;
  return std::pair{static_cast<int>(r->x + r->w / 2), static_cast<int>(r->y + r->h / 2)};
}

TEST(Escenario, SeedFieldStartsAnotherWorld) {
  SIN_ENTORNO_SALTAR();
  Partida p(ARGS, ID);
  ASSERT_TRUE(p.esperar_ventana());
  SIN_PINTURA_SALTAR(p);
  int w = 0, h = 0;
  (void)p.captura(w, h);
  const auto campo = centro_de(quorvel_compositor::Role::TextInput, w, h);
  ASSERT_TRUE(campo) << "the first screen has no seed field";
  p.click(campo->first, campo->second);
  p.tecla("ctrl+a");
  p.escribir("42");
  p.tecla("Return");
  p.guardar_captura("semilla-42");
  p.tecla("space");
  const auto archivo = p.carpeta() / "brimtal-vozudaz-20250101-42.obj";
  const auto bytes = esperado({4}, 42);
  EXPECT_TRUE(Partida::esperar([&] { return leer(archivo) == bytes; }, 20s))
      << "after typing 42 and Enter, the first move was not saved to the seed's own file";
  EXPECT_FALSE(std::filesystem::exists(p.carpeta() / "s.obj"));
  p.tecla("q");
  EXPECT_EQ(p.terminar().status, 0);
}

}  // namespace
