// The harness itself: how the scenarios end when something goes wrong around them. An X error
// fails only the call that met it, and a game never outlives the test program that started it.
#include "apoyo.hpp"
#include "jugador_x.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After the test framework, whose names Xlib's macros (None, Bool) would replace.
#include <X11/Xlib.h>

#include <signal.h>
#include <unistd.h>

#include <fstream>

namespace {

using e2e::Partida;
using namespace std::chrono_literals;

// A window of this test's own, wider than the screen: its pixels off the screen cannot be read,
// and Xlib's own handler would end the test program at the error.
TEST(Arnes, APictureOffTheScreenFailsOnlyItsCaptureAndSaysWhy) {
  SIN_ENTORNO_SALTAR();
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const int pantalla = DefaultScreen(d);
  const int ancho = DisplayWidth(d, pantalla) + 120;
  const Window w = XCreateSimpleWindow(d, RootWindow(d, pantalla), 0, 0, static_cast<unsigned>(ancho), 60, 0, 0, 0);
  XMapWindow(d, w);
  XSync(d, False);
  EXPECT_TRUE(Partida::esperar(
      [&] {
        XWindowAttributes a{};
        return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
      },
      20s))
      << "the test's window was never mapped";

  std::string fallo;
  const auto entera = e2e::captura_de(w, 0, 0, -1, -1, fallo);
  EXPECT_TRUE(entera.vacia());
  EXPECT_THAT(fallo, ::testing::HasSubstr("BadMatch"));
  EXPECT_THAT(fallo, ::testing::HasSubstr("X_GetImage"));

  // The same window's pixels on the screen are still read, and a window that is gone says so.
  const auto parte = e2e::captura_de(w, 0, 0, 40, 30, fallo);
  EXPECT_EQ(parte.ancho, 40);
  EXPECT_EQ(parte.alto, 30);
  EXPECT_EQ(fallo, "");
  XDestroyWindow(d, w);
  XSync(d, False);
  EXPECT_TRUE(e2e::captura_de(w, 0, 0, -1, -1, fallo).vacia());
  EXPECT_THAT(fallo, ::testing::HasSubstr("BadWindow"));
  XCloseDisplay(d);
}

// A window of the game's name that is not the game's (as the window of a killed game is while its
// last thread ends) is never taken for the game's window.
TEST(Arnes, AWindowOfTheGamesNameFromAnotherProgramIsNotTheGames) {
  SIN_ENTORNO_SALTAR();
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  const int pantalla = DefaultScreen(d);
  const Window otra = XCreateSimpleWindow(d, RootWindow(d, pantalla), 0, 0, 200, 100, 0, 0, 0);
  XStoreName(d, otra, "brimtal · vozudaz");
  XMapWindow(d, otra);
  XSync(d, False);
  EXPECT_TRUE(Partida::esperar([&] { return e2e::hay_ventana(otra); }, 20s));
  Partida p(e2e::ARGS, e2e::ID);
  EXPECT_TRUE(p.esperar_ventana()) << "the game's window never appeared";
  EXPECT_NE(p.ventana(), static_cast<std::uint64_t>(otra)) << "the harness took another program's window for the game's";
  XDestroyWindow(d, otra);
  XCloseDisplay(d);
}

// Whether the process is gone: no longer there, or a zombie nobody has collected yet whose other
// threads have all ended. A killed process's first thread turns zombie at once, but its files,
// and with them its X connection and its window, close only when its last thread has ended,
// which on a busy machine can take seconds (that thread first takes down the address space).
bool acabado(int pid) {
  const std::string raiz = "/proc/" + std::to_string(pid);
  std::ifstream stat(raiz + "/stat");
  std::string linea;
  if (!std::getline(stat, linea)) return true;
  const auto cierre = linea.rfind(')');
  if (cierre == std::string::npos || cierre + 2 >= linea.size() || linea[cierre + 2] != 'Z') return false;
  std::error_code ec;
  std::size_t hilos = 0;
  for (auto it = std::filesystem::directory_iterator(raiz + "/task", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    ++hilos;
  }
  return hilos <= 1;
}

// A test program that ends without running a destructor (as a crash or exit does) takes its
// game with it, window and all, while the window is up.
TEST(Arnes, NoGameOutlivesTheTestProgramThatStartedIt) {
  SIN_ENTORNO_SALTAR();
  // The dying program is this one started again for this test alone, as a crashing test program
  // would be: nothing of the running one is shared with it but the environment, which names the
  // file it leaves its game's process id and window in.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test_support::TempDir aqui;
  if (!std::getenv("E2E_NOTA")) ::setenv("E2E_NOTA", (aqui.path / "juego").c_str(), 1);
  const std::filesystem::path nota = std::getenv("E2E_NOTA");
  EXPECT_EXIT(
      {
        Partida p(e2e::ARGS, e2e::ID);
        const bool ventana = p.esperar_ventana();
        std::ofstream(nota) << p.pid() << ' ' << p.ventana() << ' ' << p.carpeta().string() << '\n';
        std::_Exit(ventana && p.viva() ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "")
      << "the game's window did not come up";
  ::unsetenv("E2E_NOTA");
  int pid = -1;
  std::uint64_t ventana = 0;
  std::string carpeta;
  std::ifstream(nota) >> pid >> ventana >> carpeta;
  ASSERT_GT(pid, 0) << "the test program left no note of its game";
  const bool muerto = Partida::esperar([&] { return acabado(pid); }, 20s);
  if (!muerto) ::kill(pid, SIGKILL);
  EXPECT_TRUE(muerto) << "the game " << pid << " outlived the test program that started it";
  EXPECT_TRUE(ventana == 0 || Partida::esperar([&] { return !e2e::hay_ventana(ventana); }, 20s))
      << "the window of the game " << pid << " outlived it";
  // The folder the game worked in, which its Partida could not remove.
  std::error_code ec;
  if (!carpeta.empty() && carpeta.starts_with("/tmp/")) std::filesystem::remove_all(carpeta, ec);
}

}  // namespace
