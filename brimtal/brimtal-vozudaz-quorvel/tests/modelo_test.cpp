/*
 * Checks how a game is set up before its first move, and that the warnings the model keeps agree
 * with its engine. A seed comes from a date, from typed text or from another seed with a level put
 * into it; the command line supplies the date and the output path, with a fallback when either
 * cannot be read. modelo_inicial joins these into the first state. The last test sends seeded
 * random messages and asks both the model and the engine for warnings after each one.
 */
#include "apoyo.hpp"
#include "brimtal_vozudaz_quorvel/arranque.hpp"

#include <brimtal_vozudaz_cli/fecha.hpp>
#include <brimtal_vozudaz_cli/identidad.hpp>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace brimtal_vozudaz_quorvel;

TEST(Semillas, DayDerivedAndLevelPick) {
  EXPECT_EQ(vozudaz_del_dia(20250101), 879045642558616841ULL);
  EXPECT_EQ(vozudaz_del_dia(20261214), 39098960763668085ULL);
  EXPECT_EQ(nivel_inicial(879045642558616841ULL), 0u);
  EXPECT_EQ(vozudaz_derivada(879045642558616841ULL), 945039715989596869ULL);
  // The level takes the top three bits and the low 61 stay as they were: 7796574670199698697 is 3
  // · 2^61 + 879045642558616841.
  EXPECT_EQ(con_nivel(879045642558616841ULL, 3), 7796574670199698697ULL);
  EXPECT_EQ(con_nivel(879045642558616841ULL, 8), 7796574670199698697ULL);  // rows count mod 5
  // With 6 in the top three bits the level is 6 mod 5 = 1.
  EXPECT_EQ(nivel_inicial(std::uint64_t{6} << 61), 1u);
}

// Blanks around the number and a single leading plus are accepted. The largest 64-bit value still
// reads as a number, and one more is invalid instead of wrapping round to 0. Blank text is told
// apart from wrong text.
TEST(Semillas, WrittenSeedTable) {
  using T = SemillaEscrita::Tipo;
  struct Caso {
    const char* texto;
    SemillaEscrita esperado;
  };
  const Caso casos[] = {
      {"", {T::Vacia, 0}},
      {"  \t", {T::Vacia, 0}},
      {" 42 ", {T::Numero, 42}},
      {"+7", {T::Numero, 7}},
      {"18446744073709551615", {T::Numero, 18446744073709551615ULL}},
      {"18446744073709551616", {T::Invalida, 0}},
      {"abc", {T::Invalida, 0}},
      {"-1", {T::Invalida, 0}},
      {"+", {T::Invalida, 0}},
      {"4 2", {T::Invalida, 0}},
      {"++4", {T::Invalida, 0}},
  };
  for (const Caso& c : casos) EXPECT_EQ(leer_vozudaz(c.texto), c.esperado) << '"' << c.texto << '"';
}

// A value that does not read whole as an unsigned 32-bit number gives today, but the calendar is
// not consulted: 4294967295 passes. Only the first --date counts, and it takes whatever follows as
// its value, so in the last row it reads the second "--date", fails, and the later number is never
// tried.
TEST(Arranque, DateArgumentTable) {
  const std::uint32_t hoy = brimtal_vozudaz_cli::hoy();
  struct Caso {
    std::vector<std::string> args;
    std::uint32_t fecha;
  };
  const Caso casos[] = {
      {{"juego", "--date", "20250101"}, 20250101},
      {{"juego", "--date", "+20250101"}, 20250101},
      {{"juego", "--date", "2025-01-01"}, hoy},
      {{"juego", "--date", "-5"}, hoy},
      {{"juego", "--date", "99999999999"}, hoy},
      {{"juego", "--date", "4294967295"}, 4294967295u},
      {{"juego", "--date", " 20250101"}, hoy},
      {{"juego", "--date"}, hoy},
      {{"juego"}, hoy},
      {{"juego", "--date=20250101"}, hoy},
      {{"juego", "--date", "20250101", "--date", "20260101"}, 20250101},
      {{"juego", "--date", "--date", "20260101"}, hoy},
  };
  for (const Caso& c : casos) {
    // Rows of one or two arguments have no third one to print, hence the size check.
    EXPECT_EQ(fecha_de(c.args), c.fecha) << c.args.size() << " " << (c.args.size() > 2 ? c.args[2] : "");
  }
}

TEST(Arranque, OutArgument) {
  const std::vector<std::string> con{"juego", "--out", "a b/s.obj", "--out", "otro"};
  EXPECT_EQ(salida_de(con, 20250101), "a b/s.obj");
  // A flag with nothing after it falls back to the name built from the date.
  const std::vector<std::string> sin{"juego", "--out"};
  EXPECT_EQ(salida_de(sin, 20250101), "brimtal-vozudaz-20250101.obj");
}

TEST(Arranque, ProcessArgumentsStartWithTheProgram) {
  const auto args = argumentos_del_proceso();
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find("brimtal-vozudaz-quorvel-tests"), std::string::npos);
}

class Inicio : public apoyo::EnCarpeta {};

TEST_F(Inicio, FirstStateShowsTheSeedOfTheDay) {
  const std::vector<std::string> args{"juego", "--date", "20250101", "--out", "s.obj"};
  const Modelo m = modelo_inicial(args, apoyo::jugador(), 1);
  EXPECT_EQ(m.sesion.vozudaz, 879045642558616841ULL);
  EXPECT_EQ(m.fecha, 20250101u);
  EXPECT_EQ(m.campo.text(), "879045642558616841");
  EXPECT_EQ(m.salida, "s.obj");
  EXPECT_EQ(m.autor.size(), 16u);
  EXPECT_EQ(m.autor.find_first_not_of("0123456789abcdef"), std::string::npos) << m.autor;
  EXPECT_TRUE(m.panel);
  EXPECT_EQ(m.diente, Diente::LaJugada);
  EXPECT_TRUE(m.vista_iso);
  EXPECT_EQ(m.camara, iso::Camara{});
  EXPECT_EQ(m.origen, 1);
  EXPECT_FALSE(m.estado);
  EXPECT_TRUE(m.es_del_dia());
  EXPECT_FALSE(std::filesystem::exists("s.obj"));
  EXPECT_FALSE(std::filesystem::exists(historial()));  // never written at start
}

TEST_F(Inicio, AuthorIsThePublicKeyNeverTheSeed) {
  // The author is the first 16 hex digits of the public key. The search covers the seed's whole
  // hex text, so a piece taken from its middle would be found too.
  const Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "s.obj");
  const auto partida = m.sesion.partida();
  std::string hex_semilla;
  const Seed semilla = apoyo::jugador();
  for (auto b : semilla.bytes()) hex_semilla += fmt::format("{:02x}", b);
  EXPECT_EQ(hex_semilla.find(m.autor), std::string::npos);
  EXPECT_EQ(m.autor, brimtal_vozudaz_cli::hex(partida.autor).substr(0, 16));
}

}  // namespace

namespace {
class AvisosGuardados : public apoyo::EnCarpeta {};
}  // namespace

// The kept warnings against the engine's own check, after every message of seeded random play
// (moves, waits, restarts, undo) and when asked twice: each board's warnings, never the last
// board's.
TEST_F(AvisosGuardados, AreTheBoardsOwnAfterEveryMove) {
  const std::vector<Msg> mensajes{msg::Jugar{0}, msg::Jugar{1}, msg::Jugar{2}, msg::Jugar{3},
                                  msg::Jugar{4}, msg::Jugar{5}, msg::Deshacer{}};
  // Without this flag the test would also pass on play that only ever compared empty lists.
  bool alguno = false;
  for (const std::uint32_t semilla : {1u, 2u, 3u, 4u}) {
    // The standard fixes what mt19937 yields for a seed, and the message is picked by plain
    // modulo, so a reported seed and step can be replayed.
    std::mt19937 azar(semilla);
    Modelo m = Modelo::nuevo(20250101, apoyo::jugador(), "avisos.obj");
    for (int paso = 0; paso < 120; ++paso) {
      m = apoyo::enviar(std::move(m), mensajes[azar() % mensajes.size()]);
      const auto directos = m.motor().avisos();
      ASSERT_EQ(m.avisos(), directos) << "seed " << semilla << ", step " << paso;
      ASSERT_EQ(m.avisos(), directos) << "seed " << semilla << ", step " << paso << ", asked again";
      alguno = alguno || !directos.empty();
    }
  }
  EXPECT_TRUE(alguno) << "the play never reached a board with a warning";
}
