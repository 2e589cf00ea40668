// The score and history files written behind the frame: moves do not wait for them, yet the
// quit report describes the score file exactly as its last write left it, the history file
// holds the model's history once the game has quit, and a failed write is never lost or
// reported as a success.
#include "apoyo.hpp"

#include <brimtal_vozudaz_core/generador.hpp>
#include <brimtal_vozudaz_core/partida.hpp>
#include <brimtal_vozudaz_core/splitmix.hpp>
#include <format/codec.hpp>
#include <test_support/full_pipe.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace brimtal_vozudaz_quorvel;
using apoyo::leer;
using brimtal_vozudaz_core::Historial;
using brimtal_vozudaz_core::PartidaFirmada;
using brimtal_vozudaz_core::SplitMix64;
using test_support::read_bytes;
namespace fs = std::filesystem;

constexpr std::uint32_t FECHA = 20250101;

class Guardado : public apoyo::EnCarpeta {};

// Handles one message the way the runtime does: nothing waits for the disk.
Modelo sin_esperar(Modelo m, const Msg& mensaje) {
  bool salir = false;
  return update(std::move(m), mensaje, salir);
}

// The number of signed moves in the score file at `ruta`; -1 when it is no record.
long jugadas_en(const fs::path& ruta) {
  const auto partida = format::decode<PartidaFirmada>(read_bytes(ruta));
  return partida ? static_cast<long>(partida->entradas.size()) : -1;
}

struct Informe {
  int status{0};
  std::string out;
  std::string err;
};

Informe salir(Modelo& m) {
  m = sin_esperar(std::move(m), msg::Salir{});
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Informe i;
  i.status = al_terminar(m, out, err);
  i.out = leer(out);
  i.err = leer(err);
  return i;
}

// Random moves, waits, restarts, undos and ticks sent back to back, then the quit: the file
// the report names holds exactly the record the report describes, which is the match's own.
TEST_F(Guardado, TheQuitReportDescribesTheFileAfterItsLastWrite) {
  const std::regex firmado(R"(score firmado en (\S+) · (\d+) jugadas · (\d+) bytes\n)");
  for (std::uint64_t semilla = 1; semilla <= 12; ++semilla) {
    SCOPED_TRACE(fmt::format("seed {}", semilla));
    fs::remove("s.obj");
    SplitMix64 rng(semilla);
    Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj");
    const auto mensajes = 10 + rng.indice(50);
    for (std::uint64_t i = 0; i < mensajes; ++i) {
      const auto tirada = rng.indice(20);
      if (tirada < 15) {
        m = sin_esperar(std::move(m), msg::Jugar{static_cast<std::uint8_t>(tirada % 6)});
      } else if (tirada < 17) {
        m = sin_esperar(std::move(m), msg::Deshacer{});
      } else {
        m = sin_esperar(std::move(m), msg::Tic{});
      }
    }
    const auto esperado = format::encode(m.sesion.partida()).value();
    const Informe informe = salir(m);
    ASSERT_EQ(informe.status, 0) << informe.err;
    std::smatch visto;
    ASSERT_TRUE(std::regex_search(informe.out, visto, firmado)) << informe.out;
    const fs::path ruta = visto[1].str();
    EXPECT_EQ(ruta, "s.obj");
    EXPECT_NE(informe.out.find(fmt::format("verificalo con: brimtal-vozudaz-verify {}\n", ruta.string())),
              std::string::npos);
    const auto bytes = read_bytes(ruta);
    EXPECT_EQ(bytes, esperado);
    EXPECT_EQ(std::to_string(bytes.size()), visto[3].str());
    const auto partida = format::decode<PartidaFirmada>(bytes);
    ASSERT_TRUE(partida);
    EXPECT_EQ(std::to_string(partida->entradas.size()), visto[2].str());
  }
}

// The folder goes away between two moves that do not wait: the failure reaches the status line
// when it is collected, and the quit, whose own write fails too, reports it with status 1.
TEST_F(Guardado, AFailedWriteBehindTheFrameIsReported) {
  fs::create_directory("antes");
  Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "antes/s.obj");
  m = apoyo::enviar(std::move(m), msg::Jugar{4});
  ASSERT_EQ(read_bytes("antes/s.obj").size(), 147u);
  fs::remove_all("antes");
  m = sin_esperar(std::move(m), msg::Jugar{4});
  m.esperar_guardado();
  ASSERT_TRUE(m.estado);
  EXPECT_EQ(m.estado->rfind("no pude escribir antes/s.obj: ", 0), 0u) << *m.estado;
  EXPECT_TRUE(m.fallo_guardado);
  m = sin_esperar(std::move(m), msg::Jugar{4});
  const Informe informe = salir(m);
  EXPECT_EQ(informe.status, 1);
  EXPECT_EQ(informe.out, "pisos ganados 0   puntaje 0\n");
  EXPECT_EQ(informe.err.rfind("brimtal: no pude escribir el score en antes/s.obj: ", 0), 0u) << informe.err;
}

// What a closed window leaves: every save landed, and nothing is said (no save is made for a
// match without moves); or a save that failed, which is tried once more: once the folder is
// back it lands and nothing is said, and while it is not, standard error names the file and
// why, and the status is 1. The quit report is never printed.
TEST_F(Guardado, ClosingTheWindowTriesAFailedSaveOnceMoreAndNamesItWhileItFails) {
  enum class Antes : std::uint8_t { SinJugadas, TodoEscrito, FalloQueSigue, FalloArreglado };
  struct Caso {
    const char* que;
    Antes antes;
    int status;
    long jugadas;  // in the file after the close; -1 for no file
  };
  const Caso casos[] = {
      {"no move", Antes::SinJugadas, 0, -1},
      {"every save landed", Antes::TodoEscrito, 0, 1},
      {"a failed save that still fails", Antes::FalloQueSigue, 1, -1},
      {"a failed save whose folder came back", Antes::FalloArreglado, 0, 2},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    fs::remove_all("d");
    fs::create_directory("d");
    Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "d/s.obj");
    if (c.antes != Antes::SinJugadas) m = apoyo::enviar(std::move(m), msg::Jugar{4});
    if (c.antes == Antes::FalloQueSigue || c.antes == Antes::FalloArreglado) {
      fs::remove_all("d");
      m = apoyo::enviar(std::move(m), msg::Jugar{4});
      ASSERT_TRUE(m.fallo_guardado);
      if (c.antes == Antes::FalloArreglado) fs::create_directory("d");
    }
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(al_terminar(m, out, err), c.status);
    EXPECT_EQ(leer(out), "");
    const std::string dicho = leer(err);
    if (c.status == 0) {
      EXPECT_EQ(dicho, "");
    } else {
      EXPECT_EQ(dicho, "brimtal: no pude escribir el score en d/s.obj: " +
                           std::make_error_code(std::errc::no_such_file_or_directory).message() + "\n");
    }
    EXPECT_EQ(fs::exists("d/s.obj") ? jugadas_en("d/s.obj") : -1, c.jugadas);
    // Whatever comes after the close changes nothing.
    m = sin_esperar(std::move(m), msg::Jugar{4});
    m.esperar_guardado();
    EXPECT_EQ(fs::exists("d/s.obj") ? jugadas_en("d/s.obj") : -1, c.jugadas);
  }
}

// A score writer whose write never returns, as on a stuck network file system, until the test
// lets it go.
class Colgado final : public GuardadoEnFondo::Destino {
 public:
  explicit Colgado(std::shared_future<void> soltar) : soltar_(std::move(soltar)) {}
  GuardadoEnFondo::Escrito escribir(std::span<const std::uint8_t>, const GuardadoEnFondo::Plazo&) override {
    soltar_.wait();
    return {.ruta = ruta(), .fallo = std::nullopt, .aviso = std::nullopt};
  }
  std::filesystem::path ruta() const override { return "lento/s.obj"; }

 private:
  std::shared_future<void> soltar_;
};

// A save whose write hangs holds no way out past its bound: the end of the run, after q or
// after a close, names the record as unwritten and gives status 1, and q's report claims no
// signed file.
TEST_F(Guardado, AWriteThatNeverReturnsHoldsNoEndOfTheRunPastItsBound) {
  for (const bool con_q : {true, false}) {
    SCOPED_TRACE(con_q ? "q" : "a close");
    std::promise<void> soltar;
    Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj");
    m.guardados[indice_de(Escritor::Score)] =
        std::make_unique<GuardadoEnFondo>(std::make_unique<Colgado>(soltar.get_future().share()));
    m = sin_esperar(std::move(m), msg::Jugar{4});
    if (con_q) m = sin_esperar(std::move(m), msg::Salir{});
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    auto fin = std::async(std::launch::async, [&] { return al_terminar(m, out, err); });
    const bool a_tiempo = fin.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    soltar.set_value();
    ASSERT_TRUE(a_tiempo) << "the end of the run waited for the hung write";
    EXPECT_EQ(fin.get(), 1);
    EXPECT_EQ(leer(out), con_q ? "pisos ganados 0   puntaje 0\n" : "");
    EXPECT_EQ(leer(err), "brimtal: no pude escribir el score en lento/s.obj: la escritura no termino a tiempo\n");
  }
}

// Standard streams that take nothing, full pipes nobody reads, hold no end of the run past its
// bound: after q the report goes unsaid and the status is 1, the record written all the same;
// standard error, when it takes anything, says why the report is missing.
TEST_F(Guardado, StandardStreamsThatTakeNothingHoldNoEndOfTheRunPastItsBound) {
  for (const bool err_lleno : {false, true}) {
    SCOPED_TRACE(err_lleno ? "standard error full as well" : "standard error free");
    Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj");
    m = sin_esperar(std::move(m), msg::Salir{});
    test_support::FullPipe salida, errores;
    std::FILE* out = ::fdopen(::dup(salida.write_end()), "w");
    std::FILE* err = err_lleno ? ::fdopen(::dup(errores.write_end()), "w") : std::tmpfile();
    ASSERT_TRUE(out && err);
    auto fin = std::async(std::launch::async, [&] { return al_terminar(m, out, err); });
    const bool a_tiempo = fin.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Room for a write still waiting, so that the end of the run can return.
    std::string tarde;
    while (fin.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      tarde += salida.drain();
      (void)errores.drain();
    }
    ASSERT_TRUE(a_tiempo) << "the end of the run waited on a full pipe; once read, it held: " << tarde;
    EXPECT_EQ(fin.get(), 1);
    EXPECT_EQ(salida.drain(), "");
    const std::string linea =
        "brimtal: no pude escribir el informe en la salida estandar: la escritura no termino a tiempo\n";
    if (err_lleno) {
      EXPECT_EQ(errores.drain(), "");
      std::fclose(err);
    } else {
      EXPECT_EQ(leer(err), linea);
    }
    std::fclose(out);
    EXPECT_EQ(jugadas_en("s.obj"), 0);
  }
}

// The day's match with one move, saved to "s.obj", in a folder without any other score file.
Modelo con_una_jugada_en_s_obj() {
  for (const auto& e : fs::directory_iterator(".")) {
    if (e.path().extension() == ".obj") fs::remove(e.path());
  }
  Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj");
  return apoyo::enviar(std::move(m), msg::Jugar{4});
}

// A destination whose every write fails, as a file on a broken disk does.
class Roto final : public GuardadoEnFondo::Destino {
 public:
  static constexpr std::string_view PORQUE = "disco roto";
  explicit Roto(fs::path ruta) : ruta_(std::move(ruta)) {}
  GuardadoEnFondo::Escrito escribir(std::span<const std::uint8_t>, const GuardadoEnFondo::Plazo&) override {
    return {.ruta = ruta_, .fallo = std::string(PORQUE), .aviso = std::nullopt};
  }
  fs::path ruta() const override { return ruta_; }

 private:
  fs::path ruta_;
};

// Saving names no file of its own: it goes through every entry of the state-file list. For each
// entry in turn, its file's writer is one that always fails: the outcome reaches the status
// line through the entry, whether collected while playing or waited for; another world takes
// over the writer of a world's file for the entry's path in the new state and leaves the others
// where they were; and the end of the run names the content left unwritten with the entry's
// line and status 1. A loop that skipped an entry, or an entry whose outcome the model did not
// take in, fails here; an entry without its functions does not compile.
TEST_F(Guardado, EveryStateFileIsSavedCollectedHandedOverAndReportedThroughItsEntry) {
  for (std::size_t i = 0; i < ESCRITURAS.size(); ++i) {
    const EscrituraDeEstado& e = ESCRITURAS[i];
    const fs::path roto = fmt::format("roto-{}.obj", i);
    SCOPED_TRACE(roto.string());
    testing::internal::CaptureStderr();
    Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj");
    m.guardados[i] = std::make_unique<GuardadoEnFondo>(std::make_unique<Roto>(roto), e.contenido);
    const auto mostrado = [&](std::string_view como) {
      ASSERT_TRUE(m.estado) << como;
      EXPECT_NE(m.estado->find(Roto::PORQUE), std::string::npos) << como << ": " << *m.estado;
      m.estado.reset();
    };

    // Collected by the next message, without waiting.
    (void)m.guardados[i]->pedir({1, 2, 3}, 1);
    const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!m.guardados[i]->sin_terminar().empty() && std::chrono::steady_clock::now() < hasta) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    m = sin_esperar(std::move(m), msg::Tic{});
    mostrado("collected");
    // Waited for.
    (void)m.guardados[i]->pedir({4, 5, 6}, 1);
    m.esperar_guardado();
    mostrado("waited for");

    m = sin_esperar(std::move(m), msg::ElegirVozudaz{77});
    ASSERT_TRUE(m.guardados[i]);
    (void)m.guardados[i]->pedir({7, 8, 9}, 1);
    const auto hecho = m.guardados[i]->esperar();
    ASSERT_TRUE(hecho);
    EXPECT_EQ(hecho->ruta, e.del_mundo ? e.ruta(m) : roto);
    EXPECT_NE(e.ruta(m), roto);

    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(al_terminar(m, out, err), 1);
    (void)leer(out);
    EXPECT_NE(leer(err).find(sin_escribir(e.escritor, roto, Roto::PORQUE) + "\n"), std::string::npos);
    (void)testing::internal::GetCapturedStderr();
  }
}

// An undo while a write may still run: the file keeps its name and, since the undo writes
// nothing, the status still describes the file as its last write left it (three moves, not the
// two that stand); the next save describes the replayed record.
TEST_F(Guardado, AnUndoBehindAPendingWriteKeepsTheFileAndItsStatus) {
  Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj");
  for (int i = 0; i < 3; ++i) m = sin_esperar(std::move(m), msg::Jugar{4});
  const auto tres = format::encode(m.sesion.partida()).value();
  m = sin_esperar(std::move(m), msg::Deshacer{});
  m.esperar_guardado();
  EXPECT_EQ(m.estado, "s.obj · 3 jugadas · 347 bytes");
  EXPECT_FALSE(m.fallo_guardado);
  EXPECT_EQ(read_bytes("s.obj"), tres);
  EXPECT_EQ(m.salida, "s.obj");
  m = sin_esperar(std::move(m), msg::Deshacer{});
  EXPECT_EQ(m.estado, "s.obj · 3 jugadas · 347 bytes");
  m = apoyo::enviar(std::move(m), msg::Jugar{4});
  EXPECT_EQ(m.estado, "s.obj · 2 jugadas · 247 bytes");
  EXPECT_EQ(read_bytes("s.obj"), format::encode(m.sesion.partida()).value());
}

// The moves that solve the current floor from its start: the generator's walk for it.
std::vector<std::uint8_t> solucion(const Modelo& m) {
  namespace g = brimtal_vozudaz_core::generador;
  const std::uint64_t semilla = m.sesion.vozudaz;
  const std::uint32_t n = m.motor().piso_n;
  const auto generado = g::generar_piso(g::semilla_de_piso(semilla, n), g::LARGO_CAMINATA,
                                        g::nivel_de(g::indice_de_nivel(semilla, n)));
  std::vector<std::uint8_t> jugadas;
  if (generado) {
    for (const auto j : generado->jugadas) jugadas.push_back(static_cast<std::uint8_t>(j));
  }
  return jugadas;
}

// Floors won, restarts and other worlds started, back to back, then the quit: every one of
// them rewrites the history, and none waits for the disk. Once the game has quit, the history
// file holds exactly the model's history (the writes landed in order, the last one included),
// and the quit report still describes the score file.
TEST_F(Guardado, TheHistoryFileHoldsTheModelsHistoryAfterTheQuit) {
  for (std::uint64_t semilla = 1; semilla <= 8; ++semilla) {
    SCOPED_TRACE(fmt::format("seed {}", semilla));
    fs::remove_all("datos");
    SplitMix64 rng(semilla);
    Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj");
    int reinicios = 0;  // twelve end the match, after which nothing is won any more
    const auto pasos = 4 + rng.indice(8);
    for (std::uint64_t i = 0; i < pasos; ++i) {
      const auto tirada = rng.indice(10);
      if (tirada < 5) {
        const auto ganados = m.motor().ganados;
        const auto jugadas = solucion(m);
        ASSERT_FALSE(jugadas.empty()) << "no solution for floor " << m.motor().piso_n;
        for (const auto j : jugadas) m = sin_esperar(std::move(m), msg::Jugar{j});
        ASSERT_EQ(m.motor().ganados, ganados + 1) << "the floor's walk did not win it";
      } else if (tirada < 8 && reinicios < 11) {
        m = sin_esperar(std::move(m), msg::Jugar{JUGADA_REINICIAR});
        ++reinicios;
      } else {
        m = sin_esperar(std::move(m), msg::Siguiente{});
        reinicios = 0;
      }
    }
    const Informe informe = salir(m);
    ASSERT_EQ(informe.status, 0) << informe.err;
    EXPECT_NE(informe.out.find("score firmado en "), std::string::npos) << informe.out;
    EXPECT_EQ(read_bytes(historial()), format::encode(m.historial).value());
  }
}

// A history that cannot be written (a file stands where its folder should be), behind moves
// that do not wait: the failure reaches the status line at a later message and standard error
// names the file; at a quit right behind the write, the report still says so on standard error,
// with status 1, while it describes the score file that was written.
TEST_F(Guardado, AFailedHistoryWriteBehindTheFrameIsReported) {
  std::ofstream("bloqueo") << "x";
  const std::string aviso = "brimtal: no pude anotar el historial en bloqueo/brimtal/historial.obj: ";
  {
    Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj");
    m.ruta_historial = "bloqueo/brimtal/historial.obj";
    testing::internal::CaptureStderr();
    m = sin_esperar(std::move(m), msg::Siguiente{});
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(m.estado && m.estado->starts_with("no pude anotar el historial: ")) &&
           std::chrono::steady_clock::now() < limite) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      m = sin_esperar(std::move(m), msg::Tic{});
    }
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(m.estado);
    EXPECT_EQ(m.estado->rfind("no pude anotar el historial: ", 0), 0u) << *m.estado;
    EXPECT_EQ(err.rfind(aviso, 0), 0u) << err;
  }
  {
    Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj");
    m.ruta_historial = "bloqueo/brimtal/historial.obj";
    m = sin_esperar(std::move(m), msg::Jugar{JUGADA_REINICIAR});
    testing::internal::CaptureStderr();
    const Informe informe = salir(m);
    (void)testing::internal::GetCapturedStderr();
    EXPECT_EQ(informe.status, 1);
    EXPECT_EQ(informe.err, aviso + std::make_error_code(std::errc::not_a_directory).message() + "\n");
    EXPECT_EQ(informe.out,
              "pisos ganados 0   puntaje 0\n"
              "score firmado en s.obj · 1 jugadas · 147 bytes\n"
              "verificalo con: brimtal-vozudaz-verify s.obj\n");
  }
}

// Another copy of the game stopped in the middle of a write of the history holds its
// temporary when the player quits: the quit waits for it only so long, then says on standard
// error that the history could not be written and ends with status 1; the score file, written,
// is reported as such.
TEST_F(Guardado, AHistoryHeldByAnotherCopyAtTheQuitIsNamedWithStatusOne) {
  fs::create_directories(historial().parent_path());
  apoyo::OtroEscritor otro(historial());
  ASSERT_TRUE(otro.listo());
  Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj");
  m = sin_esperar(std::move(m), msg::Siguiente{});
  m = sin_esperar(std::move(m), msg::Jugar{4});
  const fs::path siguiente = Modelo::salida_de(FECHA, vozudaz_derivada(vozudaz_del_dia(FECHA)));
  testing::internal::CaptureStderr();
  const Informe informe = salir(m);
  (void)testing::internal::GetCapturedStderr();
  EXPECT_EQ(informe.status, 1);
  EXPECT_EQ(informe.err, "brimtal: no pude anotar el historial en " + historial().string() + ": " +
                             std::make_error_code(std::errc::resource_unavailable_try_again).message() + "\n");
  EXPECT_NE(informe.out.find(fmt::format("score firmado en {} · 1 jugadas", siguiente.string())), std::string::npos)
      << informe.out;
  EXPECT_EQ(jugadas_en(siguiente), 1);
}

// Moves, undos and other worlds (some of them visited again) back to back, then the quit: no
// world's last write is lost behind the change of world. Each state of the run that saved has
// a file of its own (a world visited again finds its file holding moves and writes beside it),
// so once the game has quit the folder's score files hold exactly the last record of each, and
// the report names the file of the last one.
TEST_F(Guardado, EveryWorldsLastWriteLandsAfterTheQuit) {
  const std::regex firmado(R"(score firmado en (\S+) · )");
  for (std::uint64_t semilla = 1; semilla <= 6; ++semilla) {
    SCOPED_TRACE(fmt::format("seed {}", semilla));
    for (const auto& e : fs::directory_iterator(".")) {
      if (e.path().extension() == ".obj") fs::remove(e.path());
    }
    SplitMix64 rng(semilla);
    const std::uint64_t mundos[] = {vozudaz_del_dia(FECHA), 77, 5000000011};
    Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj");
    std::vector<std::vector<std::uint8_t>> ultimos;  // the last record of each state that saved
    std::optional<std::vector<std::uint8_t>> actual;
    const auto pedidos = [](const Modelo& x) {
      const GuardadoEnFondo* g = x.guardado(Escritor::Score);
      return g ? g->siguiente() : 1;
    };
    const auto mensajes = 20 + rng.indice(40);
    for (std::uint64_t i = 0; i < mensajes; ++i) {
      const auto tirada = rng.indice(20);
      const auto antes = pedidos(m);
      if (tirada < 13) {
        m = sin_esperar(std::move(m), msg::Jugar{static_cast<std::uint8_t>(tirada % 6)});
      } else if (tirada < 15) {
        m = sin_esperar(std::move(m), msg::Deshacer{});
      } else {
        if (actual) ultimos.push_back(*std::exchange(actual, std::nullopt));
        if (tirada < 18) {
          m = sin_esperar(std::move(m), msg::ElegirVozudaz{mundos[rng.indice(3)]});
        } else {
          m = sin_esperar(std::move(m), msg::Siguiente{});
        }
      }
      if (pedidos(m) != antes) actual = format::encode(m.sesion.partida()).value();
    }
    m = sin_esperar(std::move(m), msg::Jugar{4});
    if (pedidos(m) != 1) actual = format::encode(m.sesion.partida()).value();
    const Informe informe = salir(m);
    ASSERT_EQ(informe.status, 0) << informe.err;
    std::smatch visto;
    ASSERT_TRUE(std::regex_search(informe.out, visto, firmado)) << informe.out;
    ASSERT_TRUE(actual);
    EXPECT_EQ(read_bytes(visto[1].str()), *actual);
    ultimos.push_back(*actual);
    std::vector<std::vector<std::uint8_t>> en_disco;
    for (const auto& e : fs::directory_iterator(".")) {
      if (e.path().extension() == ".obj") en_disco.push_back(read_bytes(e.path()));
    }
    // The same records, each once, in any order.
    EXPECT_EQ(en_disco.size(), ultimos.size());
    for (const auto& esperado : ultimos) {
      const auto visto_en = std::find(en_disco.begin(), en_disco.end(), esperado);
      ASSERT_NE(visto_en, en_disco.end()) << "a world's last record is on no file";
      en_disco.erase(visto_en);
    }
  }
}

// The world's file is held up by another process's write when the player moves on to another
// world: the failed record is not dropped with the world. It is tried again with the next
// world's saves; once the other writer is gone it lands, and while it is not, the quit names the
// file on standard error and ends with status 1.
TEST_F(Guardado, AWorldLeftWithAFailedSaveIsTriedAgainAndNamedAtQuit) {
  for (const bool suelta : {true, false}) {
    SCOPED_TRACE(suelta ? "the other writer lets go before the quit" : "the other writer still holds it");
    Modelo m = con_una_jugada_en_s_obj();
    ASSERT_EQ(jugadas_en("s.obj"), 1);
    apoyo::OtroEscritor otro("s.obj");
    ASSERT_TRUE(otro.listo());
    m = sin_esperar(std::move(m), msg::Jugar{4});
    m = sin_esperar(std::move(m), msg::Siguiente{});
    m = sin_esperar(std::move(m), msg::Jugar{4});
    const fs::path siguiente = Modelo::salida_de(FECHA, vozudaz_derivada(vozudaz_del_dia(FECHA)));
    if (suelta) otro.soltar();
    const Informe informe = salir(m);
    EXPECT_EQ(m.salida, siguiente);
    EXPECT_EQ(jugadas_en(siguiente), 1);
    EXPECT_NE(informe.out.find(fmt::format("score firmado en {} · 1 jugadas", siguiente.string())), std::string::npos)
        << informe.out;
    if (suelta) {
      EXPECT_EQ(informe.status, 0) << informe.err;
      EXPECT_EQ(informe.err, "");
      EXPECT_EQ(jugadas_en("s.obj"), 2);
    } else {
      EXPECT_EQ(informe.status, 1);
      EXPECT_EQ(informe.err, "brimtal: no pude escribir el score en s.obj: " +
                                 std::make_error_code(std::errc::resource_unavailable_try_again).message() + "\n");
      EXPECT_EQ(jugadas_en("s.obj"), 1);
    }
  }
}

// Another copy of the game in the middle of a write of the score file the match owns when the
// player quits: the end of the run waits for it, within its bound, as it waits for the history.
// Let go while the end waits (once the end has met it), the record lands and the status is 0;
// held past the bound, the file is named unwritten, status 1, and not before the bound.
TEST_F(Guardado, TheLastSaveWaitsForAnotherCopysWriteOfTheScoreWithinTheEndsBound) {
  for (const bool suelta : {true, false}) {
    SCOPED_TRACE(suelta ? "the other copy lets go while the end waits" : "the other copy holds on");
    Modelo m = con_una_jugada_en_s_obj();
    ASSERT_EQ(jugadas_en("s.obj"), 1);
    apoyo::OtroEscritor otro("s.obj");
    ASSERT_TRUE(otro.listo());
    // Every try of the game opens the other copy's temporary.
    const int intentos = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(intentos, 0);
    ASSERT_GE(::inotify_add_watch(intentos, atomic_file::temporary_for("s.obj").c_str(), IN_OPEN), 0);
    const auto vaciar = [&] {
      alignas(inotify_event) char buf[4096];
      bool alguno = false;
      while (::read(intentos, buf, sizeof buf) > 0) alguno = true;
      return alguno;
    };
    m = sin_esperar(std::move(m), msg::Jugar{4});
    m = sin_esperar(std::move(m), msg::Salir{});
    (void)vaciar();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const auto antes = std::chrono::steady_clock::now();
    auto fin = std::async(std::launch::async, [&] { return al_terminar(m, out, err); });
    if (suelta) {
      // Polled: the end of the run gives no word of its tries.
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      bool intento = false;
      while (!(intento = vaciar()) && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      otro.soltar();
      ASSERT_TRUE(intento) << "the end of the run never tried the file";
    }
    ASSERT_EQ(fin.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const int status = fin.get();
    const auto tardo = std::chrono::steady_clock::now() - antes;
    const std::string dicho = leer(err);
    std::fclose(out);
    ::close(intentos);
    if (suelta) {
      EXPECT_EQ(status, 0) << dicho;
      EXPECT_EQ(dicho, "");
      EXPECT_EQ(jugadas_en("s.obj"), 2);
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(dicho, "brimtal: no pude escribir el score en s.obj: " +
                           std::make_error_code(std::errc::resource_unavailable_try_again).message() + "\n");
      EXPECT_EQ(jugadas_en("s.obj"), 1);
      EXPECT_GE(tardo, ESPERA_AL_TERMINAR) << "the end gave the other copy up before its bound";
    }
  }
}

// Two copies of the game sharing one data folder, both started before either writes its
// history: each starts worlds of its own and one world both play, restarting it. The history
// file ends with every world of both and the restarts of both.
TEST_F(Guardado, TwoCopiesSharingTheHistoryLoseNoWorld) {
  constexpr std::uint64_t COMUN = 77;
  constexpr int MUNDOS = 12;
  constexpr int REINICIOS = 3;
  for (int ronda = 0; ronda < 3; ++ronda) {
    SCOPED_TRACE(ronda);
    fs::remove_all("datos");
    int listo[2];
    int seguir[2];
    ASSERT_EQ(::pipe(listo), 0);
    ASSERT_EQ(::pipe(seguir), 0);
    std::array<pid_t, 2> copias{};
    for (std::size_t i = 0; i < copias.size(); ++i) {
      copias[i] = ::fork();
      ASSERT_GE(copias[i], 0);
      if (copias[i] == 0) {
        ::close(listo[0]);
        ::close(seguir[1]);
        Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), fmt::format("copia{}.obj", i));
        (void)!::write(listo[1], "x", 1);
        char c = 0;
        (void)!::read(seguir[0], &c, 1);  // both go when the pipe closes
        m = sin_esperar(std::move(m), msg::ElegirVozudaz{COMUN});
        for (int r = 0; r < REINICIOS; ++r) m = sin_esperar(std::move(m), msg::Jugar{JUGADA_REINICIAR});
        for (int k = 0; k < MUNDOS; ++k) {
          m = sin_esperar(std::move(m), msg::ElegirVozudaz{1000 * (i + 1) + static_cast<std::uint64_t>(k)});
        }
        m.esperar_guardado();
        const bool fallo = m.estado && m.estado->starts_with("no pude anotar el historial");
        ::_exit(fallo ? 1 : 0);
      }
    }
    ::close(listo[1]);
    ::close(seguir[0]);
    char c = 0;
    for (std::size_t i = 0; i < copias.size(); ++i) ASSERT_EQ(::read(listo[0], &c, 1), 1);
    ::close(listo[0]);
    ::close(seguir[1]);
    for (const pid_t copia : copias) {
      int status = 0;
      ASSERT_EQ(::waitpid(copia, &status, 0), copia);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy could not write the history";
    }
    const Historial h = Historial::cargar_de(historial());
    std::vector<std::uint64_t> vistos;
    for (const auto& intento : h.intentos) vistos.push_back(intento.vozudaz);
    std::sort(vistos.begin(), vistos.end());
    std::vector<std::uint64_t> esperados{COMUN};
    for (std::uint64_t i = 1; i <= 2; ++i) {
      for (std::uint64_t k = 0; k < MUNDOS; ++k) esperados.push_back(1000 * i + k);
    }
    EXPECT_EQ(vistos, esperados);
    ASSERT_TRUE(h.de(COMUN));
    EXPECT_EQ(h.de(COMUN)->reintentos, 2u * REINICIOS);
  }
}

// A destination that notes what it is given and when it goes, and whose writes can be held
// back until the test lets them through.
struct Bitacora {
  std::mutex mutex;
  std::condition_variable cambio;
  std::vector<std::string> eventos;
  int empezados{0};
  void anotar(std::string e) {
    const std::lock_guard lock(mutex);
    eventos.push_back(std::move(e));
  }
  void empieza() {
    {
      const std::lock_guard lock(mutex);
      ++empezados;
    }
    cambio.notify_all();
  }
  bool esperar_empezado() {
    std::unique_lock lock(mutex);
    return cambio.wait_for(lock, std::chrono::seconds(30), [this] { return empezados > 0; });
  }
};

class Anotado final : public GuardadoEnFondo::Destino {
 public:
  Anotado(std::string nombre, Bitacora& bitacora, std::shared_future<void> paso)
      : nombre_(std::move(nombre)), bitacora_(bitacora), paso_(std::move(paso)) {}
  ~Anotado() override { bitacora_.anotar(nombre_ + " se va"); }
  GuardadoEnFondo::Escrito escribir(std::span<const std::uint8_t> bytes, const GuardadoEnFondo::Plazo&) override {
    bitacora_.empieza();
    paso_.wait();
    bitacora_.anotar(fmt::format("{} {}", nombre_, bytes.empty() ? 0 : bytes[0]));
    return {.ruta = nombre_, .fallo = std::nullopt, .aviso = std::nullopt};
  }
  std::filesystem::path ruta() const override { return nombre_; }

 private:
  std::string nombre_;
  Bitacora& bitacora_;
  std::shared_future<void> paso_;
};

// The writer handed to another destination while a write to the old one is held up: the
// handover and the next requests return at once; the old destination still gets its newest
// content, then goes, and only then does the new one see its own newest content. Only the new
// destination's outcome is collected.
TEST_F(Guardado, AHandedOverWriterKeepsItsWritesInOrderWithoutWaiting) {
  Bitacora bitacora;
  std::promise<void> abrir;
  const std::shared_future<void> paso = abrir.get_future().share();
  std::promise<void> libre;
  libre.set_value();
  {
    GuardadoEnFondo escritor(std::make_unique<Anotado>("A", bitacora, paso));
    (void)escritor.pedir({1}, 1);
    if (!bitacora.esperar_empezado()) {
      abrir.set_value();
      FAIL() << "the first write never started";
    }
    (void)escritor.pedir({2}, 2);
    (void)escritor.pedir({3}, 3);
    auto entregado = std::async(std::launch::async, [&] {
      escritor.pasar_a(std::make_unique<Anotado>("B", bitacora, libre.get_future().share()));
      (void)escritor.pedir({4}, 4);
      return escritor.pedir({5}, 5);
    });
    const bool a_tiempo = entregado.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    abrir.set_value();
    ASSERT_TRUE(a_tiempo) << "the handover waited for the old destination's write";
    EXPECT_EQ(entregado.get(), 5u);
    const auto hecho = escritor.esperar();
    ASSERT_TRUE(hecho);
    EXPECT_EQ(hecho->numero, 5u);
    EXPECT_EQ(hecho->ruta, "B");
    EXPECT_FALSE(escritor.recoger());
  }
  EXPECT_EQ(bitacora.eventos, (std::vector<std::string>{"A 1", "A 3", "A se va", "B 5", "B se va"}));
}

// The end of the run brings every write's deadline near: the write already waiting sees it
// while it waits, and so does every later one.
TEST_F(Guardado, TheEndOfTheRunBringsEveryWritesDeadlineNear) {
  using Reloj = std::chrono::steady_clock;
  struct Vistos {
    std::mutex mutex;
    std::vector<Reloj::time_point> plazos;
  };
  class Mira final : public GuardadoEnFondo::Destino {
   public:
    Mira(Vistos& vistos, Bitacora& bitacora, std::shared_future<void> paso)
        : vistos_(vistos), bitacora_(bitacora), paso_(std::move(paso)) {}
    GuardadoEnFondo::Escrito escribir(std::span<const std::uint8_t>, const GuardadoEnFondo::Plazo& plazo) override {
      bitacora_.empieza();
      paso_.wait();
      const std::lock_guard lock(vistos_.mutex);
      vistos_.plazos.push_back(plazo.hasta());
      return {.ruta = "m", .fallo = std::nullopt, .aviso = std::nullopt};
    }
    std::filesystem::path ruta() const override { return "m"; }

   private:
    Vistos& vistos_;
    Bitacora& bitacora_;
    std::shared_future<void> paso_;
  };
  Vistos vistos;
  Bitacora bitacora;
  std::promise<void> abrir;
  GuardadoEnFondo escritor(std::make_unique<Mira>(vistos, bitacora, abrir.get_future().share()));
  (void)escritor.pedir({1}, 1);
  if (!bitacora.esperar_empezado()) {
    abrir.set_value();
    FAIL() << "the first write never started";
  }
  const auto antes = Reloj::now();
  escritor.apurar(ESPERA_AL_TERMINAR);
  const auto despues = Reloj::now();
  abrir.set_value();
  (void)escritor.pedir({2}, 1);
  (void)escritor.esperar();
  ASSERT_EQ(vistos.plazos.size(), 2u);
  for (const auto hasta : vistos.plazos) {
    EXPECT_GE(hasta, antes + ESPERA_AL_TERMINAR);
    EXPECT_LE(hasta, despues + ESPERA_AL_TERMINAR);
  }
}

// The writer alone: requests queued behind a running write are replaced by newer ones, the
// newest always lands and its outcome is the one collected; one still asked when the writer
// goes is written before it is gone.
TEST_F(Guardado, TheNewestRequestAlwaysLands) {
  std::vector<std::uint8_t> ultimo;
  {
    GuardadoEnFondo escritor(destino_de_score("s.obj"));
    std::uint64_t numero = 0;
    for (std::uint8_t i = 1; i <= 50; ++i) {
      ultimo.assign(std::size_t{i} * 10, i);
      numero = escritor.pedir(ultimo, i);
    }
    EXPECT_EQ(numero, 50u);
    EXPECT_EQ(escritor.siguiente(), 51u);
    const auto hecho = escritor.esperar();
    ASSERT_TRUE(hecho);
    EXPECT_EQ(hecho->numero, 50u);
    EXPECT_EQ(hecho->entradas, 50u);
    EXPECT_EQ(hecho->bytes, 500u);
    EXPECT_FALSE(hecho->fallo);
    EXPECT_EQ(hecho->ruta, "s.obj");
    EXPECT_EQ(read_bytes("s.obj"), ultimo);
    EXPECT_FALSE(escritor.recoger());  // collected once
    ultimo.assign(7, 0xAB);
    (void)escritor.pedir(ultimo, 1);
  }
  EXPECT_EQ(read_bytes("s.obj"), ultimo);
}

}  // namespace
