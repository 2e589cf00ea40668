#include "apoyo.hpp"

#include <brimtal_vozudaz_core/generador.hpp>
#include <brimtal_vozudaz_core/partida.hpp>
#include <format/codec.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace brimtal_vozudaz_quorvel;
using apoyo::enviar;
using apoyo::leer;
using brimtal_vozudaz_core::PartidaFirmada;
using test_support::read_bytes;

constexpr std::uint32_t FECHA = 20250101;
constexpr std::uint64_t DEL_DIA = 879045642558616841ULL;

class Update : public apoyo::EnCarpeta {
 protected:
  Modelo nuevo() { return Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj"); }
};

// A move the current board refuses, or none.
std::optional<std::uint8_t> rechazada(const brimtal_vozudaz_core::Piso& piso) {
  for (std::uint8_t j = 0; j < 4; ++j) {
    if (!piso.legal(static_cast<brimtal_vozudaz_core::Jugada>(j))) return j;
  }
  return std::nullopt;
}

// The generator's solving walk of floor 0 of `semilla`.
std::vector<brimtal_vozudaz_core::Jugada> camino(std::uint64_t semilla) {
  namespace g = brimtal_vozudaz_core::generador;
  auto gen = g::generar_piso(g::semilla_de_piso(semilla, 0), g::LARGO_CAMINATA,
                             g::nivel_de(g::indice_de_nivel(semilla, 0)));
  return gen.value().jugadas;
}

Modelo ganar(Modelo m) {
  for (auto j : camino(m.sesion.vozudaz)) m = enviar(std::move(m), msg::Jugar{static_cast<std::uint8_t>(j)});
  return m;
}

TEST_F(Update, RefusedMoveShowsWhyAndWritesNothing) {
  Modelo m = nuevo();
  // Walk until some direction is refused.
  std::optional<std::uint8_t> j = rechazada(m.motor().piso);
  for (int i = 0; !j && i < 8; ++i) {
    m = enviar(std::move(m), msg::Jugar{0});
    j = rechazada(m.motor().piso);
  }
  ASSERT_TRUE(j);
  const auto antes = read_bytes("s.obj");
  const auto jugadas = m.jugadas.size();
  m.quieto = 3;
  m = enviar(std::move(m), msg::Jugar{*j});
  EXPECT_EQ(m.error, textos::RECHAZADA);
  EXPECT_EQ(m.quieto, 0);
  EXPECT_EQ(m.jugadas.size(), jugadas);
  EXPECT_EQ(read_bytes("s.obj"), antes);
  // The next move clears the error before setting its own.
  m = enviar(std::move(m), msg::Jugar{4});
  EXPECT_FALSE(m.error);
  m = enviar(std::move(m), msg::Jugar{9});
  EXPECT_EQ(m.error, textos::RECHAZADA);
}

TEST_F(Update, AppliedMoveGrowsTheSignedFileByOneEntry) {
  Modelo m = nuevo();
  m.guardar();
  m.esperar_guardado();
  ASSERT_EQ(read_bytes("s.obj").size(), 47u);
  EXPECT_EQ(m.estado, "s.obj · 0 jugadas · 47 bytes");
  m = enviar(std::move(m), msg::Jugar{4});
  const auto bytes = read_bytes("s.obj");
  ASSERT_EQ(bytes.size(), 147u);
  EXPECT_EQ(m.estado, "s.obj · 1 jugadas · 147 bytes");
  EXPECT_EQ(m.jugadas, (std::vector<std::uint8_t>{4}));
  ASSERT_TRUE(m.turno);
  EXPECT_EQ(m.turno->t, 0);

  const auto partida = format::decode<PartidaFirmada>(bytes).value();
  EXPECT_EQ(partida.dia, FECHA);
  EXPECT_EQ(partida.vozudaz, DEL_DIA);
  ASSERT_EQ(partida.entradas.size(), 1u);
  EXPECT_EQ(partida.entradas[0].datos, (std::vector<std::uint8_t>{4}));
  const auto log = partida.a_log().value();
  EXPECT_TRUE(log.verificar_desde(partida.raiz()));

  // The same date, player and moves give the same bytes.
  auto sesion = sesion_de(FECHA, apoyo::jugador(), DEL_DIA);
  (void)sesion.jugar(std::uint8_t{4});
  EXPECT_EQ(format::encode(sesion.partida()).value(), bytes);
}

TEST_F(Update, TwelveRestartsEndTheMatch) {
  Modelo m = nuevo();
  for (int i = 0; i < 12; ++i) {
    m = enviar(std::move(m), msg::Jugar{5});
    EXPECT_FALSE(m.turno);
  }
  EXPECT_TRUE(m.motor().terminada);
  // The day's seed was never started, so restarts count nowhere; the empty history is written.
  EXPECT_EQ(read_bytes(historial()), (std::vector<std::uint8_t>{0x01, 0x00}));
  const auto archivo = read_bytes("s.obj");
  EXPECT_EQ(archivo.size(), 47u + 12 * 100);

  // From now on moves only walk the figure; the file and the match stay.
  const auto jugador = m.motor().piso.jugador;
  m = enviar(std::move(m), msg::Jugar{5});
  m = enviar(std::move(m), msg::Jugar{4});
  EXPECT_FALSE(m.paseo);
  EXPECT_FALSE(m.error);
  m = enviar(std::move(m), msg::Jugar{0});
  ASSERT_TRUE(m.paseo);
  EXPECT_EQ(m.paseo->desde, jugador);
  const auto hasta = m.paseo->hasta;
  m = enviar(std::move(m), msg::Jugar{1});  // ignored during a walk
  EXPECT_EQ(m.paseo->hasta, hasta);
  int tics = 0;
  while (m.paseo && tics < 100) {
    m = enviar(std::move(m), msg::Tic{});
    ++tics;
  }
  EXPECT_EQ(tics, 23);
  EXPECT_EQ(m.reposo, hasta);
  EXPECT_EQ(m.sentado, 1.0f);
  EXPECT_GT(m.fundido, 0);
  m = enviar(std::move(m), msg::Jugar{1});
  ASSERT_TRUE(m.paseo);
  EXPECT_EQ(m.paseo->desde, hasta);
  EXPECT_EQ(read_bytes("s.obj"), archivo);
  EXPECT_EQ(m.jugadas.size(), 12u);
}

TEST_F(Update, AWalkIntoTheEdgeStaysOnItsCell) {
  Modelo m = nuevo();
  for (int i = 0; i < 12; ++i) m = enviar(std::move(m), msg::Jugar{5});
  m.reposo = brimtal_vozudaz_core::Pos{0, 0};
  m = enviar(std::move(m), msg::Jugar{2});
  ASSERT_TRUE(m.paseo);
  EXPECT_EQ(m.paseo->hasta, (brimtal_vozudaz_core::Pos{0, 0}));
}

// A free or frozen enemy on the target cell stops the show walk, like the board's edge.
TEST_F(Update, AWalkIntoAnEnemyStaysOnItsCell) {
  Modelo m = nuevo();
  for (int i = 0; i < 12; ++i) m = enviar(std::move(m), msg::Jugar{5});
  ASSERT_TRUE(m.motor().terminada);
  const auto& piso = m.motor().piso;
  ASSERT_FALSE(piso.enemigos.empty());
  const auto e = piso.enemigos.front().pos;
  // A free cell beside the enemy and the move from it towards the enemy.
  struct Lado {
    int dx, dy;
    std::uint8_t jugada;
  };
  std::optional<std::pair<brimtal_vozudaz_core::Pos, std::uint8_t>> desde;
  for (const Lado l : {Lado{0, 1, 0}, Lado{0, -1, 1}, Lado{1, 0, 2}, Lado{-1, 0, 3}}) {
    const int x = e.x + l.dx, y = e.y + l.dy;
    if (x < 0 || y < 0 || x > 5 || y > 5 || piso.ocupada(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y))) continue;
    desde = std::pair{brimtal_vozudaz_core::Pos{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)}, l.jugada};
    break;
  }
  ASSERT_TRUE(desde) << "the enemy has no free side";
  m.reposo = desde->first;
  m = enviar(std::move(m), msg::Jugar{desde->second});
  ASSERT_TRUE(m.paseo);
  EXPECT_EQ(m.paseo->desde, desde->first);
  EXPECT_EQ(m.paseo->hasta, desde->first);
}

// The figure sits down by a ninth per tick once the match is over (and stands up by a sixth
// per tick while it runs without a dead end); the end veil fades in over 1.2 s and stays.
TEST_F(Update, SittingAndFadeTimings) {
  EXPECT_EQ(PASO_TIC, 0.033333335f);
  Modelo m = nuevo();
  for (int i = 0; i < 12; ++i) m = enviar(std::move(m), msg::Jugar{5});
  ASSERT_TRUE(m.motor().terminada);
  ASSERT_FALSE(m.turno);
  EXPECT_EQ(m.sentado, 0.0f);
  for (int i = 1; i <= 10; ++i) {
    m = enviar(std::move(m), msg::Tic{});
    EXPECT_NEAR(m.sentado, std::min(i / 9.0f, 1.0f), 1e-5) << i;
  }
  EXPECT_EQ(m.sentado, 1.0f);
  // 1.2 s of 30 Hz ticks: not yet at 35, capped from 37 on.
  for (int i = 10; i < 35; ++i) m = enviar(std::move(m), msg::Tic{});
  EXPECT_NEAR(m.fundido, 35 * PASO_TIC, 1e-4);
  EXPECT_LT(m.fundido, 1.2f);
  for (int i = 35; i < 40; ++i) m = enviar(std::move(m), msg::Tic{});
  EXPECT_EQ(m.fundido, 1.2f);
  EXPECT_EQ(m.sentado, 1.0f);

  // Undo brings back a running match: the veil goes at once and the figure stands up.
  m = enviar(std::move(m), msg::Deshacer{});
  ASSERT_FALSE(m.motor().terminada);
  m.sentado = 1.0f;
  m.fundido = 0.5f;
  ASSERT_TRUE(m.motor().avisos().empty());
  for (int i = 1; i <= 6; ++i) {
    m = enviar(std::move(m), msg::Tic{});
    EXPECT_NEAR(m.sentado, std::max(1.0f - i / 6.0f, 0.0f), 1e-5) << i;
    EXPECT_EQ(m.fundido, 0.0f);
  }
}

// A click on either board ends as a move through `update`: the flat board's neighbour cell
// carries the move, the isometric board's point is mapped by the camera.
TEST_F(Update, ClicksGoThroughUpdateOnBothBoards) {
  Modelo m = nuevo();
  m.vista_iso = false;
  const auto legal = [&](std::uint8_t j) { return m.motor().piso.legal(static_cast<brimtal_vozudaz_core::Jugada>(j)); };
  std::optional<std::uint8_t> jugada;
  for (std::uint8_t j = 0; j < 4 && !jugada; ++j) {
    if (legal(j)) jugada = j;
  }
  ASSERT_TRUE(jugada);
  m = enviar(std::move(m), msg::Jugar{*jugada});  // what the neighbour cell's click sends
  ASSERT_EQ(m.jugadas, (std::vector<std::uint8_t>{*jugada}));

  // The isometric board: the first point of a 700 × 600 board that maps to a legal move.
  m.vista_iso = true;
  std::optional<msg::Tocar> toque;
  std::uint8_t esperada = iso::NINGUNA;
  const auto q = m.motor().piso.jugador;
  for (float y = 0; y < 600 && !toque; y += 4) {
    for (float x = 0; x < 700 && !toque; x += 4) {
      const auto j = iso::tocar(m.camara, q.x, q.y, x, y, 700, 600);
      if (j != iso::NINGUNA && legal(j)) {
        toque = msg::Tocar{x, y, 700, 600};
        esperada = j;
      }
    }
  }
  ASSERT_TRUE(toque) << "no point of the board maps to a legal move";
  m = enviar(std::move(m), *toque);
  EXPECT_EQ(m.jugadas, (std::vector<std::uint8_t>{*jugada, esperada}));
  EXPECT_EQ(read_bytes("s.obj").size(), 47u + 2 * 100);
  // A point far from the player's cell moves nothing.
  m = enviar(std::move(m), msg::Tocar{0, 0, 700, 600});
  EXPECT_EQ(m.jugadas.size(), 2u);
}

TEST_F(Update, WinningAFloorCelebratesAndUndoGoesBack) {
  Modelo m = ganar(nuevo());
  ASSERT_EQ(m.motor().ganados, 1u);
  EXPECT_EQ(m.motor().piso_n, 1u);
  EXPECT_EQ(m.mejor, 1u);
  EXPECT_EQ(m.festejo, FESTEJO);
  EXPECT_FALSE(m.turno);  // a won floor shows no replay
  ASSERT_TRUE(m.ultimo_ganado);
  EXPECT_EQ(m.ultimo_ganado->ganados, 1u);
  EXPECT_EQ(m.ultimo_ganado->figura, brimtal_vozudaz_core::piso_de_juego(DEL_DIA, 0).figura);
  const auto n = m.jugadas.size();
  const auto ganado = read_bytes("s.obj");

  m.festejo = 0;
  m = enviar(std::move(m), msg::Deshacer{});
  EXPECT_EQ(m.motor().piso_n, 0u);
  EXPECT_EQ(m.mejor, 0u);
  EXPECT_EQ(m.jugadas.size(), n - 1);
  EXPECT_FALSE(m.ultimo_ganado);
  EXPECT_EQ(read_bytes("s.obj"), ganado);  // undo writes nothing
  // ... so the footer still describes the file as the winning move's write left it.
  EXPECT_EQ(m.estado, fmt::format("s.obj · {} jugadas · {} bytes", n, ganado.size()));

  const auto ultima = camino(DEL_DIA).back();
  m = enviar(std::move(m), msg::Jugar{static_cast<std::uint8_t>(ultima)});
  EXPECT_EQ(m.mejor, 1u);
  EXPECT_EQ(m.festejo, FESTEJO);
  EXPECT_EQ(read_bytes("s.obj"), ganado);  // the replayed log signs the same entries
}

TEST_F(Update, UndoWithoutMovesSaysSo) {
  Modelo m = enviar(nuevo(), msg::Deshacer{});
  EXPECT_EQ(m.error, textos::SIN_JUGADAS);
  m = enviar(std::move(m), msg::Jugar{4});
  m = enviar(std::move(m), msg::Deshacer{});
  EXPECT_FALSE(m.error);
  m = enviar(std::move(m), msg::Deshacer{});
  EXPECT_EQ(m.error, textos::SIN_JUGADAS);
}

TEST_F(Update, GeneratingAnotherSeedSwitchesToItsOwnFile) {
  Modelo m = nuevo();
  m.camara = m.camara.acercar(2);
  m.traje = 2;
  m.diente = Diente::LosMundos;
  m.foco = true;
  m.campo.set_text(" 42 ");
  m = enviar(std::move(m), msg::Generar{});
  EXPECT_EQ(m.sesion.vozudaz, 42u);
  EXPECT_EQ(m.campo.text(), "42");
  EXPECT_FALSE(m.foco);
  EXPECT_EQ(m.traje, 2u);
  EXPECT_EQ(m.diente, Diente::LosMundos);
  EXPECT_EQ(m.camara.zoom, 2.0);
  EXPECT_EQ(m.salida, "brimtal-vozudaz-20250101-42.obj");
  EXPECT_FALSE(m.es_del_dia());
  EXPECT_FALSE(std::filesystem::exists(m.salida));
  ASSERT_EQ(m.historial.intentos.size(), 1u);
  EXPECT_EQ(m.historial.intentos[0].vozudaz, 42u);
  EXPECT_EQ(Historial::cargar_de(historial()), m.historial);
  m = enviar(std::move(m), msg::Jugar{4});
  // The seed 42 takes one varint byte where the day's seed took nine.
  EXPECT_EQ(read_bytes("brimtal-vozudaz-20250101-42.obj").size(), 47u - 8 + 100);
  EXPECT_FALSE(std::filesystem::exists("s.obj"));

  for (const char* malo : {"abc", "-1", "18446744073709551616"}) {
    m.campo.set_text(malo);
    m = enviar(std::move(m), msg::Generar{});
    EXPECT_EQ(m.sesion.vozudaz, 42u) << malo;
    EXPECT_EQ(m.jugadas.size(), 1u);
  }
  m.campo.set_text("");
  m = enviar(std::move(m), msg::Generar{});
  EXPECT_EQ(m.sesion.vozudaz, vozudaz_derivada(42));
}

TEST_F(Update, LevelPickAndNextWorldAndHistoryRow) {
  Modelo m = enviar(nuevo(), msg::AbrirNiveles{10, 20, 200});
  ASSERT_TRUE(m.menu_niveles);
  m = enviar(std::move(m), msg::ElegirNivel{3});
  EXPECT_FALSE(m.menu_niveles);
  EXPECT_EQ(m.sesion.vozudaz, 7796574670199698697ULL);
  EXPECT_EQ(m.campo.text(), "7796574670199698697");
  EXPECT_EQ(m.motor().nivel().nombre, "filo");

  m = enviar(nuevo(), msg::Siguiente{});
  EXPECT_EQ(m.sesion.vozudaz, 945039715989596869ULL);

  m = enviar(std::move(m), msg::ElegirVozudaz{DEL_DIA});
  EXPECT_EQ(m.sesion.vozudaz, DEL_DIA);
  EXPECT_EQ(m.salida, "brimtal-vozudaz-20250101-879045642558616841.obj");
  // Three worlds started: the level pick, the next world, and the day's seed again.
  ASSERT_EQ(m.historial.intentos.size(), 3u);
  EXPECT_EQ(m.historial.intentos[0].vozudaz, DEL_DIA);
}

TEST_F(Update, MenusTabsAndCamera) {
  Modelo m = enviar(nuevo(), msg::AbrirNiveles{1, 2, 3});
  m = enviar(std::move(m), msg::AbrirNiveles{4, 5, 6});
  EXPECT_FALSE(m.menu_niveles);
  m = enviar(std::move(m), msg::Campo{evento_campo::ContextMenu{30, 40}});
  ASSERT_TRUE(m.menu_edicion);
  EXPECT_EQ(m.menu_edicion->x, 30);
  EXPECT_FALSE(m.foco);
  m = enviar(std::move(m), msg::CerrarMenuEdicion{});
  EXPECT_FALSE(m.menu_edicion);

  m = enviar(std::move(m), msg::ElegirDiente{Diente::LaJugada});
  EXPECT_FALSE(m.panel);
  m = enviar(std::move(m), msg::ElegirDiente{Diente::ComoSeJuega});
  EXPECT_TRUE(m.panel);
  EXPECT_EQ(m.diente, Diente::ComoSeJuega);
  m = enviar(std::move(m), msg::Costado{});
  EXPECT_FALSE(m.panel);

  m = enviar(std::move(m), msg::Rueda{0});
  EXPECT_DOUBLE_EQ(m.camara.zoom, 1 / 1.12);
  m = enviar(std::move(m), msg::Rueda{-1});
  EXPECT_DOUBLE_EQ(m.camara.zoom, 1.0);
  m = enviar(std::move(m), msg::Girar{true});
  EXPECT_NEAR(m.camara.theta, iso::TAU / 8, 1e-9);
  m = enviar(std::move(m), msg::Arrastrar{100, 10});
  EXPECT_NEAR(m.camara.phi, 0.5236 - 0.055, 1e-6);
  m = enviar(std::move(m), msg::Enderezar{});
  EXPECT_EQ(m.camara, iso::Camara{});
  for (int i = 0; i < 3; ++i) m = enviar(std::move(m), msg::CambiarTraje{});
  EXPECT_EQ(m.traje, 0u);
  m = enviar(std::move(m), msg::Vista{});
  EXPECT_FALSE(m.vista_iso);
}

TEST_F(Update, FieldClickFocusesAndTyping) {
  Modelo m = nuevo();
  m.campo.set_text("");
  m = enviar(std::move(m), msg::Campo{evento_campo::Click{5}});
  EXPECT_TRUE(m.foco);
  for (const char* c : {"4", "2"}) {
    const quorvel_entrada::KeyEvent k{quorvel_entrada::Character{c}, std::string(c), {}};
    m = enviar(std::move(m), msg::Campo{evento_campo::Key{k}});
  }
  EXPECT_EQ(m.campo.text(), "42");
  m = enviar(std::move(m), msg::Foco{false});
  EXPECT_FALSE(m.foco);
}

TEST_F(Update, TurnReplayEndsOnTheNinthTick) {
  Modelo m = enviar(nuevo(), msg::Jugar{4});
  ASSERT_TRUE(m.turno);
  for (int i = 0; i < 8; ++i) {
    m = enviar(std::move(m), msg::Tic{});
    ASSERT_TRUE(m.turno) << i;
  }
  m = enviar(std::move(m), msg::Tic{});
  EXPECT_FALSE(m.turno);
  EXPECT_NEAR(m.quieto, 9 * PASO_TIC, 1e-5);
}

TEST_F(Update, QuitReportAfterAGoodSave) {
  bool salir = false;
  Modelo m = update(nuevo(), msg::Salir{}, salir);
  EXPECT_TRUE(salir);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(al_terminar(m, out, err), 0);
  EXPECT_EQ(leer(out),
            "pisos ganados 0   puntaje 0\n"
            "score firmado en s.obj · 0 jugadas · 47 bytes\n"
            "verificalo con: brimtal-vozudaz-verify s.obj\n");
  EXPECT_EQ(leer(err), "");
}

TEST_F(Update, QuitReportCountsFloorsAndScore) {
  bool salir = false;
  Modelo m = update(ganar(nuevo()), msg::Salir{}, salir);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(al_terminar(m, out, err), 0);
  const std::uint64_t puntaje = 1000 + m.motor().puntaje;
  const std::string texto = leer(out);
  EXPECT_EQ(texto.substr(0, texto.find('\n')), fmt::format("pisos ganados 1   puntaje {}", puntaje));
  (void)leer(err);
}

TEST_F(Update, AFailedSaveIsNeverReportedAsSuccess) {
  std::filesystem::create_directory("antes");
  Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "antes/s.obj");
  m = enviar(std::move(m), msg::Jugar{4});
  ASSERT_EQ(read_bytes("antes/s.obj").size(), 147u);
  // The folder goes away: the next write fails.
  std::filesystem::remove_all("antes");
  m = enviar(std::move(m), msg::Jugar{4});
  ASSERT_TRUE(m.estado);
  EXPECT_EQ(m.estado->rfind("no pude escribir antes/s.obj: ", 0), 0u) << *m.estado;
  bool salir = false;
  m = update(std::move(m), msg::Salir{}, salir);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(al_terminar(m, out, err), 1);
  EXPECT_EQ(leer(out), "pisos ganados 0   puntaje 0\n");
  EXPECT_EQ(leer(err).rfind("brimtal: no pude escribir el score en antes/s.obj: ", 0), 0u);
}

TEST_F(Update, AFailedHistoryWriteShowsAndIsReported) {
  Modelo m = nuevo();
  // A file where a folder of the history's path should be: the history cannot be written.
  std::ofstream("bloqueo") << "x";
  m.ruta_historial = "bloqueo/brimtal/historial.obj";
  m.campo.set_text("42");
  testing::internal::CaptureStderr();
  m = enviar(std::move(m), msg::Generar{});
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(m.estado);
  EXPECT_EQ(m.estado->rfind("no pude anotar el historial: ", 0), 0u);
  EXPECT_EQ(err.rfind("brimtal: no pude anotar el historial", 0), 0u) << err;
}

// A history file that holds no history of ours (here a version this program does not know) is
// never written over, whether it was there at the start or appeared while playing (another copy
// of another version wrote it): it is kept under a new name, standard error and the status line
// say which, once, and the history starts anew with this run's worlds.
TEST_F(Update, AnUnreadableHistoryIsKeptAsideAndNamedOnce) {
  Historial viejo;
  viejo.empezar(7, FECHA, nuevo().motor().piso);
  auto ajeno = format::encode(viejo).value();
  ajeno[0] = 0x02;
  const auto poner_ajeno = [&] {
    std::ofstream(historial(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(ajeno.data()), std::streamsize(ajeno.size()));
  };
  // The game's own lines on standard error (a library may add its own).
  const auto del_juego = [](const std::string& err) {
    std::string out;
    std::istringstream in(err);
    for (std::string l; std::getline(in, l);) {
      if (l.starts_with("brimtal")) out += l + "\n";
    }
    return out;
  };
  const std::filesystem::path aparte = historial().parent_path() / "historial-ilegible-1.obj";
  const std::string linea = "brimtal: el historial " + historial().string() + " no se pudo leer; quedo guardado como " +
                            aparte.string() + " y empieza uno nuevo\n";
  const std::string estado = "historial ilegible guardado como " + aparte.string();
  for (const bool al_empezar : {true, false}) {
    SCOPED_TRACE(al_empezar ? "there at the start" : "written while playing");
    std::filesystem::remove_all(historial().parent_path());
    std::filesystem::create_directories(historial().parent_path());
    if (al_empezar) poner_ajeno();
    testing::internal::CaptureStderr();
    Modelo m = nuevo();
    if (!al_empezar) {
      poner_ajeno();
      m.campo.set_text("41");
      m = enviar(std::move(m), msg::Generar{});
      EXPECT_EQ(m.historial.intentos.size(), 1u);
    }
    EXPECT_EQ(del_juego(testing::internal::GetCapturedStderr()), linea);
    EXPECT_EQ(m.estado, estado);
    EXPECT_EQ(read_bytes(aparte), ajeno);
    EXPECT_FALSE(std::filesystem::exists(historial().parent_path() / "historial-ilegible-2.obj"));

    testing::internal::CaptureStderr();
    m.campo.set_text("42");
    m = enviar(std::move(m), msg::Generar{});
    EXPECT_EQ(del_juego(testing::internal::GetCapturedStderr()), "");
    EXPECT_EQ(Historial::cargar_de(historial()), m.historial);
    EXPECT_EQ(m.historial.intentos.front().vozudaz, 42u);
    EXPECT_EQ(m.historial.intentos.size(), al_empezar ? 1u : 2u);
    EXPECT_EQ(read_bytes(aparte), ajeno);
  }
}

}  // namespace
