// Whose score file is whose: a run never overwrites a record it did not write, two running
// copies keep apart, and a path that can never be written is refused at start.
#include "apoyo.hpp"

#include "brimtal_vozudaz_quorvel/archivos_de_estado.hpp"
#include "brimtal_vozudaz_quorvel/arranque.hpp"

#include <brimtal_vozudaz_core/partida.hpp>
#include <format/codec.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

using namespace brimtal_vozudaz_quorvel;
using apoyo::enviar;
using brimtal_vozudaz_core::PartidaFirmada;
using test_support::read_bytes;
namespace fs = std::filesystem;

constexpr std::uint32_t FECHA = 20250101;

class ArchivoScore : public apoyo::EnCarpeta {
 protected:
  static Modelo nuevo() { return Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj"); }
};

// The number of signed moves in the score file at `ruta`; -1 when it is no record.
long jugadas_en(const fs::path& ruta) {
  const auto partida = format::decode<PartidaFirmada>(read_bytes(ruta));
  return partida ? static_cast<long>(partida->entradas.size()) : -1;
}

// What the game said on standard error while `hacer` ran; other libraries' lines are left out.
template <class F>
std::string dicho_por(F&& hacer) {
  testing::internal::CaptureStderr();
  hacer();
  const std::string todo = testing::internal::GetCapturedStderr();
  std::string propio;
  for (std::size_t i = 0; i < todo.size();) {
    const std::size_t fin = std::min(todo.find('\n', i), todo.size());
    if (todo.compare(i, 9, "brimtal: ") == 0) propio += todo.substr(i, fin - i) + "\n";
    i = fin + 1;
  }
  return propio;
}

Modelo jugar(Modelo m, int veces) {
  for (int i = 0; i < veces; ++i) m = enviar(std::move(m), msg::Jugar{4});
  return m;
}

// The quit report's standard output for `m`.
std::string informe(Modelo m) {
  bool salir = false;
  m = update(std::move(m), msg::Salir{}, salir);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(al_terminar(m, out, err), 0);
  std::fclose(err);
  return apoyo::leer(out);
}

// A second run of the same day finds the first run's record and leaves it alone: its own goes
// to the next free numbered name, it says where, and goes on rewriting that file.
TEST_F(ArchivoScore, ASecondRunOfTheDayKeepsTheFirstRecord) {
  { (void)jugar(nuevo(), 3); }
  const auto primero = read_bytes("s.obj");
  ASSERT_EQ(jugadas_en("s.obj"), 3);

  Modelo segundo = nuevo();
  EXPECT_EQ(dicho_por([&] { segundo = jugar(std::move(segundo), 1); }),
            "brimtal: s.obj ya guarda otra partida; esta partida se guarda en s.2.obj\n");
  EXPECT_EQ(segundo.salida, "s.2.obj");
  EXPECT_EQ(read_bytes("s.obj"), primero);
  EXPECT_EQ(jugadas_en("s.2.obj"), 1);
  EXPECT_EQ(dicho_por([&] { segundo = jugar(std::move(segundo), 1); }), "");
  EXPECT_EQ(jugadas_en("s.2.obj"), 2);
  EXPECT_EQ(segundo.estado, "s.2.obj · 2 jugadas · 247 bytes");
  const std::string texto = informe(std::move(segundo));
  EXPECT_NE(texto.find("score firmado en s.2.obj · 2 jugadas"), std::string::npos) << texto;
  EXPECT_NE(texto.find("verificalo con: brimtal-vozudaz-verify s.2.obj\n"), std::string::npos) << texto;

  // A third run passes both.
  { (void)jugar(nuevo(), 1); }
  EXPECT_EQ(jugadas_en("s.3.obj"), 1);
  EXPECT_EQ(read_bytes("s.obj"), primero);
  EXPECT_EQ(jugadas_en("s.2.obj"), 2);
}

// Only a missing file, an empty one or a record without moves is taken over; a file that is no
// score (perhaps the player's own) is kept like a record.
TEST_F(ArchivoScore, OnlyAFileWithoutMovesIsTakenOver) {
  struct Caso {
    const char* nombre;
    std::string antes;  // empty: a record without moves, written by a run that quit at once
    bool tomado;
  };
  const Caso casos[] = {
      {"sin jugadas", "", true},
      {"vacio", "-", true},
      {"notas", "mis notas", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    fs::remove("s.obj");
    fs::remove("s.2.obj");
    if (c.antes.empty()) {
      (void)informe(nuevo());
      ASSERT_EQ(jugadas_en("s.obj"), 0);
    } else {
      std::ofstream("s.obj") << (c.antes == "-" ? "" : c.antes);
    }
    Modelo m = nuevo();
    const std::string dicho = dicho_por([&] { m = jugar(std::move(m), 1); });
    EXPECT_EQ(m.salida, c.tomado ? "s.obj" : "s.2.obj");
    EXPECT_EQ(dicho.empty(), c.tomado) << dicho;
    EXPECT_EQ(jugadas_en(m.salida), 1);
    if (!c.tomado) {
      EXPECT_EQ(test_support::read_text("s.obj"), c.antes);
    }
  }
}

// Two copies running at once on one name: the file belongs to the one that saved first, the
// other writes its own record beside it, and each quit report names the file of its own record.
TEST_F(ArchivoScore, TwoRunningCopiesNeverWriteEachOthersFile) {
  Modelo uno = nuevo();
  Modelo otro = nuevo();
  uno = jugar(std::move(uno), 1);
  EXPECT_EQ(dicho_por([&] { otro = jugar(std::move(otro), 1); }),
            "brimtal: s.obj es de otra partida en curso; esta partida se guarda en s.2.obj\n");
  uno = jugar(std::move(uno), 2);
  EXPECT_EQ(jugadas_en("s.obj"), 3);
  EXPECT_EQ(jugadas_en("s.2.obj"), 1);
  const std::string de_uno = informe(std::move(uno));
  const std::string de_otro = informe(std::move(otro));
  EXPECT_NE(de_uno.find("score firmado en s.obj · 3 jugadas"), std::string::npos) << de_uno;
  EXPECT_NE(de_otro.find("score firmado en s.2.obj · 1 jugadas"), std::string::npos) << de_otro;
  EXPECT_EQ(jugadas_en("s.obj"), 3);
  EXPECT_EQ(jugadas_en("s.2.obj"), 1);
}

// Undo rebuilds the match but it is the same run: it goes on writing its own file.
TEST_F(ArchivoScore, UndoKeepsWritingTheSameFile) {
  Modelo m = jugar(nuevo(), 2);
  m = enviar(std::move(m), msg::Deshacer{});
  m = jugar(std::move(m), 2);
  EXPECT_EQ(m.salida, "s.obj");
  EXPECT_EQ(jugadas_en("s.obj"), 3);
  EXPECT_FALSE(fs::exists("s.2.obj"));
}

// A save whose temporary another writer holds for longer than a save waits for it fails and says
// so; the file keeps the last record and the next move writes the whole record again.
TEST_F(ArchivoScore, AHeldTemporaryIsAFailedSaveAndTheNextMoveTriesAgain) {
  Modelo m = jugar(nuevo(), 1);
  const int fd = ::open(atomic_file::temporary_for("s.obj").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  m = jugar(std::move(m), 1);
  ASSERT_TRUE(m.estado);
  EXPECT_EQ(*m.estado, "no pude escribir s.obj: " + std::make_error_code(std::errc::resource_unavailable_try_again).message());
  EXPECT_EQ(jugadas_en("s.obj"), 1);
  ::close(fd);
  m = jugar(std::move(m), 1);
  EXPECT_EQ(m.estado, "s.obj · 3 jugadas · 347 bytes");
  EXPECT_EQ(jugadas_en("s.obj"), 3);
}

// Two copies whose first saves meet on one free numbered name: the name asked for is another
// running match's, and another process is writing the first numbered one this very moment. The
// save takes the next free name instead of failing.
TEST_F(ArchivoScore, AFirstSaveMeetingAnotherOnAFreeNumberedNameTakesTheNext) {
  Modelo uno = jugar(nuevo(), 1);
  apoyo::OtroEscritor otro("s.2.obj");
  ASSERT_TRUE(otro.listo());
  Modelo dos = nuevo();
  EXPECT_EQ(dicho_por([&] { dos = jugar(std::move(dos), 1); }),
            "brimtal: s.obj es de otra partida en curso; esta partida se guarda en s.3.obj\n");
  EXPECT_EQ(dos.salida, "s.3.obj");
  EXPECT_EQ(dos.estado, "s.3.obj · 1 jugadas · 147 bytes");
  EXPECT_FALSE(dos.fallo_guardado);
  EXPECT_EQ(jugadas_en("s.3.obj"), 1);
  EXPECT_FALSE(fs::exists("s.2.obj"));
  EXPECT_EQ(jugadas_en("s.obj"), 1);
}

// A match told its file keeps it. Sent beside the name asked for because another copy was
// writing that name, it goes on writing the numbered file when the other copy's write never
// completes (given up, or killed midway), and says nothing more: the file it named always holds
// its newest record, and the name asked for is left to whoever takes it.
TEST_F(ArchivoScore, AMatchToldItsFileNeverMovesToAnother) {
  for (const bool matado : {false, true}) {
    SCOPED_TRACE(matado ? "the other copy is killed" : "the other copy gives its write up");
    for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
    Modelo m = nuevo();
    apoyo::OtroEscritor otro("s.obj");
    ASSERT_TRUE(otro.listo());
    EXPECT_EQ(dicho_por([&] { m = jugar(std::move(m), 1); }),
              "brimtal: s.obj es de otra partida en curso; esta partida se guarda en s.2.obj\n");
    EXPECT_EQ(m.salida, "s.2.obj");
    if (matado) {
      otro.matar();
    } else {
      otro.soltar();
    }
    EXPECT_EQ(dicho_por([&] { m = jugar(std::move(m), 2); }), "");
    EXPECT_EQ(m.salida, "s.2.obj");
    EXPECT_EQ(m.estado, "s.2.obj · 3 jugadas · 347 bytes");
    EXPECT_EQ(jugadas_en("s.2.obj"), 3);
    EXPECT_FALSE(fs::exists("s.obj"));
    const std::string texto = informe(std::move(m));
    EXPECT_NE(texto.find("score firmado en s.2.obj · 3 jugadas"), std::string::npos) << texto;
    EXPECT_EQ(jugadas_en("s.2.obj"), 3);
  }
}

// Saves killed midway leave their temporaries. A numbered name, another day's name, another
// world's file are never written again once they hold a record (and the history and the
// identity only when the game gets to them), so the start removes what killed writes of every
// state file left, by the rules of every write: what a live writer holds, and anything that is
// no plain file of ours, or no name of the game's, stays.
TEST_F(ArchivoScore, TheStartRemovesWhatKilledWritesOfEveryStateFileLeft) {
  { (void)jugar(nuevo(), 1); }
  { (void)jugar(nuevo(), 1); }
  ASSERT_EQ(jugadas_en("s.2.obj"), 1);
  fs::create_directories("datos/brimtal");
  const auto muerto = [](const fs::path& destino) {
    const pid_t hijo = ::fork();
    if (hijo == 0) {
      const std::uint8_t bytes[] = {1, 2, 3};
      // Killed with its temporary written, before the rename.
      const auto pendiente = atomic_file::prepare_replace(destino, bytes, atomic_file::Mode::Shared);
      if (pendiente) ::raise(SIGKILL);
      ::_exit(1);
    }
    int status = 0;
    return hijo > 0 && ::waitpid(hijo, &status, 0) == hijo && WIFSIGNALED(status) &&
           fs::exists(atomic_file::temporary_for(destino));
  };
  // One killed write of each: the name asked for and its numbered names, the day's names (any
  // day's, and their numbered names), every world's names, the history and the identity.
  const char* const propios[] = {
      "s.2.obj",
      "s.obj",
      "s.9.obj",
      "brimtal-vozudaz-20250101.obj",
      "brimtal-vozudaz-20241231.3.obj",
      "brimtal-vozudaz-20250101-42.obj",
      "brimtal-vozudaz-20250101-18446744073709551615.2.obj",
      "datos/brimtal/historial.obj",
      "datos/brimtal/vozudaz.id",
  };
  for (const char* nombre : propios) ASSERT_TRUE(muerto(nombre)) << nombre;
  apoyo::OtroEscritor vivo("s.4.obj");
  ASSERT_TRUE(vivo.listo());
  fs::create_symlink("victima", atomic_file::temporary_for("s.5.obj"));
  fs::create_symlink("victima", atomic_file::temporary_for("brimtal-vozudaz-20250102.obj"));
  // Names the game never writes.
  const char* const ajenos[] = {
      ".s.02.obj.atomic-tmp",
      ".otro.2.obj.atomic-tmp",
      ".s.2.obj.tmp",
      ".brimtal-vozudaz-020250101.obj.atomic-tmp",
      ".brimtal-vozudaz-2025-01-01.obj.atomic-tmp",
      ".brimtal-vozudaz-20250101-42-7.obj.atomic-tmp",
      ".brimtal-vozudaz-99999999999.obj.atomic-tmp",
      ".brimtal-vozudaz-20250101.obj.txt.atomic-tmp",
      "datos/brimtal/.historial-ilegible-1.obj.atomic-tmp",
      "datos/brimtal/.notas.atomic-tmp",
  };
  for (const char* nombre : ajenos) std::ofstream(nombre) << "no es del juego";

  quitar_restos(archivos_de_estado(Lugares{.salida = "s.obj",
                                           .historial = "datos/brimtal/historial.obj",
                                           .identidad = "datos/brimtal/vozudaz.id"}));
  std::set<std::string> quedan;
  for (const fs::path& carpeta : {fs::path("."), fs::path("datos/brimtal")}) {
    for (const auto& e : fs::directory_iterator(carpeta)) {
      const std::string nombre = e.path().filename().string();
      if (nombre.starts_with(".")) quedan.insert((carpeta == "." ? fs::path(nombre) : carpeta / nombre).string());
    }
  }
  std::set<std::string> esperados{".s.4.obj.atomic-tmp", ".s.5.obj.atomic-tmp",
                                  ".brimtal-vozudaz-20250102.obj.atomic-tmp"};
  for (const char* nombre : ajenos) esperados.insert(nombre);
  EXPECT_EQ(quedan, esperados);
  EXPECT_EQ(jugadas_en("s.obj"), 1);
  EXPECT_EQ(jugadas_en("s.2.obj"), 1);
}

// A score file named as long as a folder allows is played like any other: its saves and a
// second run's numbered file land, and what killed writes of them left (temporaries with
// shortened names) is removed at start, while another long name's is not.
TEST_F(ArchivoScore, AScoreFileWithTheLongestNameIsPlayedAndItsLeftoversSwept) {
  const fs::path largo(std::string(250, 'n'));
  const auto de = [&](const fs::path& salida) { return Modelo::nuevo(FECHA, apoyo::jugador(), salida); };
  { (void)jugar(de(largo), 2); }
  EXPECT_EQ(jugadas_en(largo), 2);
  {
    Modelo segundo = de(largo);
    (void)dicho_por([&] { segundo = jugar(std::move(segundo), 1); });
    EXPECT_EQ(segundo.salida, numerada(largo, 2));
    EXPECT_FALSE(segundo.fallo_guardado);
  }
  EXPECT_EQ(jugadas_en(numerada(largo, 2)), 1);

  const fs::path ajeno(std::string(249, 'n') + "m");
  for (const fs::path& nombre : {largo, numerada(largo, 7), ajeno}) {
    const fs::path temporal = atomic_file::temporary_for(nombre);
    ASSERT_TRUE(atomic_file::is_cut_temporary(temporal)) << temporal;
    std::ofstream(temporal) << "de una escritura muerta";
  }
  quitar_restos(archivos_de_estado(Lugares{.salida = largo, .historial = "datos/brimtal/historial.obj", .identidad = std::nullopt}));
  EXPECT_FALSE(fs::exists(atomic_file::temporary_for(largo)));
  EXPECT_FALSE(fs::exists(atomic_file::temporary_for(numerada(largo, 7))));
  EXPECT_TRUE(fs::exists(atomic_file::temporary_for(ajeno)));
  EXPECT_EQ(jugadas_en(largo), 2);
}

// The history's name may be a link to a file elsewhere (a dotfiles folder): its writes replace
// that file, and a killed one leaves its temporary beside it, which the start removes too.
TEST_F(ArchivoScore, TheStartRemovesAKilledWritesTemporaryBesideALinksEnd) {
  fs::create_directories("datos/brimtal");
  fs::create_directories("lejos");
  std::ofstream("lejos/h.obj") << "";
  fs::create_symlink(fs::absolute("lejos/h.obj"), "datos/brimtal/historial.obj");
  std::ofstream(atomic_file::temporary_for("lejos/h.obj")) << "de una escritura muerta";
  std::ofstream(atomic_file::temporary_for("lejos/otro.obj")) << "ajeno";
  quitar_restos(archivos_de_estado(Lugares{.salida = "s.obj", .historial = "datos/brimtal/historial.obj", .identidad = std::nullopt}));
  EXPECT_FALSE(fs::exists(atomic_file::temporary_for("lejos/h.obj")));
  EXPECT_TRUE(fs::exists(atomic_file::temporary_for("lejos/otro.obj")));
  EXPECT_TRUE(fs::is_symlink("datos/brimtal/historial.obj"));
}

// The check at start covers the file the game will write whatever named it: the day's default
// name in a working folder where nothing can be created is refused like an `--out`; and when the
// name and all its numbered names hold other records, no save could ever land, which is said
// at start rather than at every save.
TEST_F(ArchivoScore, TheStartChecksTheFileItWillWrite) {
  const std::vector<std::string> del_dia{"juego", "--date", "20250101"};
  const std::vector<std::string> con_out{"juego", "--out", "s.obj"};
  EXPECT_EQ(score_inservible(del_dia), std::nullopt);
  for (unsigned n = 1; n <= 1000; ++n) std::ofstream(n == 1 ? fs::path("s.obj") : numerada("s.obj", n)) << "x";
  EXPECT_EQ(score_inservible(con_out),
            "brimtal: no puedo guardar el score en s.obj: ese nombre y los numerados hasta s.1000.obj ya guardan "
            "otras partidas; elegi otro con --out");
  fs::remove("s.1000.obj");
  EXPECT_EQ(score_inservible(con_out), std::nullopt);

  // A working folder that is gone stands for one that cannot be written (root may write any).
  fs::create_directory("se-va");
  fs::current_path("se-va");
  fs::remove(fs::current_path());
  const std::string falta = std::make_error_code(std::errc::no_such_file_or_directory).message();
  EXPECT_EQ(score_inservible(del_dia), "brimtal: no puedo guardar el score en brimtal-vozudaz-20250101.obj: " + falta);
  fs::current_path(dir_.path);
}

// `--out` paths that can never hold the score are refused at start with the reason; the
// others, a link to a file among them and a name as long as a folder allows, pass. A name too
// long to exist is refused for what it is, not as a name other matches hold.
TEST_F(ArchivoScore, AnUnwritableOutIsRefusedAtStart) {
  fs::create_directory("carpeta");
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  fs::create_symlink("fifo", "a-fifo");
  std::ofstream("viejo.obj") << "x";
  fs::create_symlink("viejo.obj", "enlace.obj");
  const std::string largo(250, 'n');
  const std::string demasiado(256, 'n');
  struct Caso {
    std::vector<std::string> args;
    std::optional<std::string> dicho;
  };
  const std::string especial = "no es un archivo comun (es un dispositivo, un fifo o un socket)";
  const Caso casos[] = {
      {{"juego"}, std::nullopt},
      {{"juego", "--out", "nuevo.obj"}, std::nullopt},
      {{"juego", "--out", "viejo.obj"}, std::nullopt},
      {{"juego", "--out", "enlace.obj"}, std::nullopt},
      {{"juego", "--out", ""}, "brimtal: --out necesita la ruta del archivo del score"},
      {{"juego", "--out", "carpeta"}, "brimtal: no puedo guardar el score en carpeta: es una carpeta"},
      {{"juego", "--out", "fifo"}, "brimtal: no puedo guardar el score en fifo: " + especial},
      {{"juego", "--out", "a-fifo"}, "brimtal: no puedo guardar el score en a-fifo: " + especial},
      {{"juego", "--out", "/dev/null"}, "brimtal: no puedo guardar el score en /dev/null: " + especial},
      {{"juego", "--out", "falta/s.obj"},
       "brimtal: no puedo guardar el score en falta/s.obj: " +
           std::make_error_code(std::errc::no_such_file_or_directory).message()},
      {{"juego", "--out", largo}, std::nullopt},
      {{"juego", "--out", demasiado},
       "brimtal: no puedo guardar el score en " + demasiado + ": " +
           std::make_error_code(std::errc::filename_too_long).message()},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.args.back().substr(0, 20));
    EXPECT_EQ(score_inservible(c.args), c.dicho);
  }
  EXPECT_EQ(test_support::read_text("viejo.obj"), "x");
  EXPECT_FALSE(fs::exists("nuevo.obj"));
  EXPECT_FALSE(fs::exists(largo));
  // A copy of the game saving there at this moment does not make the path unwritable.
  const int fd = ::open(atomic_file::temporary_for("viejo.obj").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_EQ(score_inservible(std::vector<std::string>{"juego", "--out", "viejo.obj"}), std::nullopt);
  ::close(fd);
  struct stat st {};
  ASSERT_EQ(::lstat("fifo", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
