/*
 * Tests the recording clock from its pure functions up to its file. The text tests fix the JSON
 * form and the reader's errors. The RelojArchivo fixture points the default state folder into a
 * temporary directory, so the writers there can load, change and save a real file. The cache test
 * drives a fake clock, and the transition tests pass the current time in as a number, so their
 * results are exact. A state runs from arranque, which starts a take, to cierre or clavar, which
 * stop it; quitar_estacas then prunes the stakes that takes start from.
 */
#include "pyrn_config/reloj.hpp"

#include <gtest/gtest.h>
#include <test_support/temp_dir.hpp>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "pyrn_config/config.hpp"
#include "reloj/cache.hpp"
#include "zone.hpp"

namespace pyrn_config::reloj {
namespace {

using std::nullopt;

// A running clock with easy sums. At real time 1010, ten seconds have passed, so the hour is 5000
// + 10 = 5010 and the gradient is 20 + 10 * 2 = 40; several tests below expect these two numbers.
RelojDeGrabacion grabando_desde_1000() {
  RelojDeGrabacion e;
  e.grabando = true;
  e.real_inicio = 1000;
  e.hora_inicio = 5000;
  e.gradiente_inicio = 20;
  e.velocidad = 2;
  return e;
}

// Hour and gradient are derived from n, so a result shows which stake it came from: stake 3 has
// hour 103 and gradient 203.
Estaca estaca(std::uint32_t n, std::optional<std::uint32_t> desde = nullopt,
              std::string archivo = {}) {
  return {.n = n,
          .hora = 100.0 + n,
          .gradiente = 200.0 + n,
          .desde = desde,
          .creada = 1.5,
          .archivo = std::move(archivo)};
}

TEST(RelojTexto, WrittenInDeclarationOrder) {
  RelojDeGrabacion e;
  e.arco = 7;
  e.hora_pedida = "2024-01-01";
  e.hora_fin = 0.1;
  e.estacas = {estaca(3, 1, "toma.mp4")};
  e.toma_desde = 3;
  // The whole text is compared, so the key order, the ".0" on whole doubles and the null for an
  // unset desde are all part of the file format.
  EXPECT_EQ(a_texto(e), R"({
  "grabando": false,
  "real_inicio": 0.0,
  "hora_inicio": 0.0,
  "gradiente_inicio": 0.0,
  "velocidad": 0.0,
  "arco": 7,
  "hora_pedida": "2024-01-01",
  "hora_fin": 0.1,
  "gradiente_fin": 0.0,
  "estacas": [
    {
      "n": 3,
      "hora": 103.0,
      "gradiente": 203.0,
      "desde": 1,
      "creada": 1.5,
      "archivo": "toma.mp4"
    }
  ],
  "desde": null,
  "toma_desde": 3
})");
  EXPECT_EQ(de_texto(*a_texto(e)), e);

  // What the reader could not take back is not written.
  RelojDeGrabacion roto = e;
  // JSON has no form for infinity, so the writer gives no text at all rather than a file that
  // would fail to load.
  roto.gradiente_fin = std::numeric_limits<double>::infinity();
  EXPECT_EQ(a_texto(roto), nullopt);
  roto = e;
  // The byte 0xFF can't occur in UTF-8, so this name can't be put in a JSON string.
  roto.estacas[0].archivo = "\xFF";
  EXPECT_EQ(a_texto(roto), nullopt);
}

TEST(RelojTexto, ReadingRules) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: it reads
  };
  // Unknown keys are skipped and top-level fields may be absent, but a stake needs its hora and
  // gradiente. Null is accepted for the optional desde and refused for creada and grabando. Whole
  // numbers are accepted as f64, fractions are refused as u32, and a repeated key is an error
  // instead of the last one winning. Errors inside a value end with its path, such as
  // estacas[0].creada.
  const Case cases[] = {
      {R"({})", nullptr},
      {R"({"otra": [1, {"x": null}], "arco": 3, "grabando": true})", nullptr},
      {R"({"desde": null, "toma_desde": 2, "velocidad": 6})", nullptr},
      {R"({"estacas": [{"gradiente": 1, "hora": 2.5, "n": 0, "extra": true}]})", nullptr},
      {R"({"estacas": [{"n": 0, "hora": 1}]})", "missing field `gradiente` at estacas[0]"},
      {R"({"estacas": [{"n": 0, "gradiente": 1}]})", "missing field `hora` at estacas[0]"},
      {R"({"estacas": [{"n": 0, "hora": 1, "gradiente": 1, "creada": null}]})",
       "invalid type: null, expected f64 at estacas[0].creada"},
      {R"({"grabando": null})", "invalid type: null, expected a boolean at grabando"},
      {R"({"arco": -1})", "invalid value: integer out of range, expected u32 at arco"},
      {R"({"arco": 1.5})", "invalid type: floating point number, expected u32 at arco"},
      {R"({"hora_fin": "1"})", "invalid type: string, expected f64 at hora_fin"},
      {R"({"arco": 1, "arco": 2})", "duplicate field `arco`"},
      {R"({"estacas": [{"n": 0, "n": 1, "hora": 1, "gradiente": 1}]})",
       "duplicate field `n` at estacas[0]"},
      {R"([false])", "invalid type: sequence, expected struct RelojDeGrabacion"},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto estado = de_texto(c.text, &error);
    if (c.error == nullptr) {
      EXPECT_TRUE(estado.has_value()) << c.text << ": " << error;
    } else {
      EXPECT_FALSE(estado.has_value()) << c.text;
      EXPECT_EQ(error, c.error) << c.text;
    }
  }
  // Keys may come in another order than the writer's, and the stake's absent fields take their
  // defaults: no desde, 0.0 for creada and an empty archivo.
  const auto leido = de_texto(R"({"estacas": [{"gradiente": 1, "hora": 2.5, "n": 4}], "arco": 9})");
  ASSERT_TRUE(leido);
  EXPECT_EQ(leido->arco, 9u);
  EXPECT_EQ(leido->estacas, (std::vector<Estaca>{{.n = 4,
                                                  .hora = 2.5,
                                                  .gradiente = 1.0,
                                                  .desde = nullopt,
                                                  .creada = 0.0,
                                                  .archivo = {}}}));
}

// Redirects XDG_STATE_HOME into a temporary directory for each test, so calls without a home
// folder never touch the user's own state file.
class RelojArchivo : public ::testing::Test {
 protected:
  test_support::TempDir dir_;
  void SetUp() override {
    root_ = dir_.path;
    // The value is copied into a string because the setenv below may invalidate the pointer from
    // getenv. Keeping it optional lets TearDown tell a variable that was unset from one that was
    // empty.
    if (const char* old = std::getenv("XDG_STATE_HOME")) saved_ = old;
    ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
  }
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_STATE_HOME", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
  }

  std::filesystem::path file() const {
    return root_ / "state" / "pyrn" / "reloj-de-grabacion.json";
  }
  std::string content() const {
    std::ifstream in(file());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::filesystem::path root_;
  std::optional<std::string> saved_;
};

TEST_F(RelojArchivo, PlacesAndRoundTrip) {
  const std::filesystem::path home = root_ / "home";
  // An explicit home uses its .local/state folder even though XDG_STATE_HOME is set; the variable
  // counts when no home is given.
  EXPECT_EQ(ruta_del_reloj(home), home / ".local/state/pyrn/reloj-de-grabacion.json");
  EXPECT_EQ(ruta_del_reloj(nullopt), file());

  EXPECT_EQ(reloj_de_grabacion_en(home), RelojDeGrabacion{});  // no file
  RelojDeGrabacion e = grabando_desde_1000();
  e.estacas = {estaca(0), estaca(1, 0, "a")};
  guardar(e, home, Propietario{.uid = 0, .gid = 0});
  EXPECT_EQ(reloj_de_grabacion_en(home), e);
  struct stat st {};
  ASSERT_EQ(::stat(ruta_del_reloj(home)->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Only the file is left in the folder: no temporary stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(ruta_del_reloj(home)->parent_path()),
                          std::filesystem::directory_iterator()),
            1);

  // A state that cannot be written leaves the old file alone.
  RelojDeGrabacion roto = e;
  roto.velocidad = std::nan("");
  // The failed save must not truncate or replace the file, so the read below still finds e.
  guardar(roto, home, nullopt);
  EXPECT_EQ(reloj_de_grabacion_en(home), e);
}

TEST_F(RelojArchivo, BadFileReadsAsTheDefaultState) {
  std::filesystem::create_directories(file().parent_path());
  // This is valid JSON, but its stake lacks gradiente. The grabando flag read before it must not
  // survive: one bad field discards the whole state. The unnamed stream closes at the end of the
  // statement, so the text is on disk before the read.
  std::ofstream(file()) << R"({"grabando": true, "estacas": [{"n": 0, "hora": 1}]})";
  EXPECT_EQ(reloj_de_grabacion_en(nullopt), RelojDeGrabacion{});
  std::ofstream(file()) << "{not json";
  EXPECT_EQ(reloj_de_grabacion_en(nullopt), RelojDeGrabacion{});
}

TEST_F(RelojArchivo, WritersOfTheDefaultPlace) {
  RelojDeGrabacion e;
  // The stakes form the chain 2 -> 1 -> 0, and the current take starts from 2.
  e.estacas = {estaca(0), estaca(1, 0, "uno.mp4"), estaca(2, 1, "dos.mp4")};
  e.toma_desde = 2;
  guardar(e, nullopt, nullopt);

  elegir_estaca(1);
  EXPECT_EQ(reloj_de_grabacion_en(nullopt).desde, 1u);
  // No stake has number 9, so the earlier choice of 1 is cleared rather than kept.
  elegir_estaca(9);
  EXPECT_EQ(reloj_de_grabacion_en(nullopt).desde, nullopt);

  // Removing stake 2 returns its recording's name and moves toma_desde to the parent, stake 1.
  EXPECT_EQ(borrar_tomas({2}), std::vector<std::string>{"dos.mp4"});
  const RelojDeGrabacion despues = reloj_de_grabacion_en(nullopt);
  EXPECT_EQ(despues.estacas.size(), 2u);
  EXPECT_EQ(despues.toma_desde, 1u);

  // The writers at the real time: start, then drive a stake.
  empezar_grabacion_en(nullopt, nullopt, PyrnConfig{});
  EXPECT_TRUE(reloj_de_grabacion_en(nullopt).grabando);
  clavar_estaca_en(nullopt, nullopt, "tres.mp4");
  const RelojDeGrabacion clavado = reloj_de_grabacion_en(nullopt);
  EXPECT_FALSE(clavado.grabando);
  // Two stakes survived the removal and clavar_estaca_en added one, so the start before it added
  // none.
  ASSERT_EQ(clavado.estacas.size(), 3u);
  EXPECT_EQ(clavado.estacas.back().archivo, "tres.mp4");
  terminar_grabacion_en(nullopt, nullopt);
  EXPECT_FALSE(reloj_de_grabacion_en(nullopt).grabando);

  borrar_estacas();
  EXPECT_EQ(reloj_de_grabacion_en(nullopt), RelojDeGrabacion{});
  // A missing file would also read as the default state; the text shows that the file was
  // rewritten with an empty list.
  EXPECT_NE(content().find("\"estacas\": []"), std::string::npos);
}

TEST(RelojCache, ReusedBelow500Milliseconds) {
  using namespace std::chrono_literals;
  auto ahora = std::chrono::steady_clock::time_point{} + 10s;
  int lecturas = 0;
  // Both the time source and the reader are passed in. They capture by reference, so the test
  // moves time by changing ahora, and arco carries the number of the read that produced the state.
  detail::ClockCache cache([&] { return ahora; },
                              [&] {
                                ++lecturas;
                                RelojDeGrabacion e;
                                e.arco = static_cast<std::uint32_t>(lecturas);
                                return e;
                              });
  EXPECT_EQ(cache.estado().arco, 1u);
  ahora += 499ms;
  EXPECT_EQ(cache.estado().arco, 1u);
  ahora += 999999ns;  // 499.999999 ms after the read
  EXPECT_EQ(cache.estado().arco, 1u);
  ahora += 1ns;  // 500 ms
  // The limit is exclusive: at exactly 500 ms the state is read again.
  EXPECT_EQ(cache.estado().arco, 2u);
  ahora += 100ms;
  // The age now counts from the second read, so 100 ms later that state is still reused.
  EXPECT_EQ(cache.estado().arco, 2u);
  EXPECT_EQ(lecturas, 2);
}

TEST(RelojTiempo, ClockAndGradientTimes) {
  PyrnConfig config;
  EXPECT_EQ(velocidad_del_escritorio(config), 1.0);
  EXPECT_EQ(gradiente_en(RelojDeGrabacion{}, config, 1234.5), 1234.5);
  config.accent_gradient_speed = 5000;
  // A setting of 5000 gives 10, not the 50 that the factor of 2 for a setting of 200 in a later
  // test would suggest: large settings are held down.
  EXPECT_EQ(velocidad_del_escritorio(config), 10.0);
  EXPECT_EQ(gradiente_en(RelojDeGrabacion{}, config, 3.0), 30.0);
  // While recording, the clock's own velocidad of 2 counts and the desktop's 10 does not: 20 +
  // (1010 - 1000) * 2 = 40.
  EXPECT_EQ(gradiente_en(grabando_desde_1000(), config, 1010.0), 40.0);
  EXPECT_GT(reloj_real(), 1.7e9);
}

TEST(RelojTransiciones, Cierre) {
  const RelojDeGrabacion cerrado = cierre(grabando_desde_1000(), 1010.0);
  EXPECT_FALSE(cerrado.grabando);
  // Closing turns the running values into stored ones: 5000 + 10 for the hour and 20 + 10 * 2 for
  // the gradient. A later start can resume from them.
  EXPECT_EQ(cerrado.hora_fin, 5010.0);
  EXPECT_EQ(cerrado.gradiente_fin, 40.0);
  // Stopping an idle clock changes nothing else.
  EXPECT_EQ(cierre(cerrado, 99999.0), cerrado);
}

TEST(RelojTransiciones, ArranqueAddsStakesOnlyWhereANewTakeBegins) {
  PyrnConfig config;
  config.recording_gradient_speed = 5000;
  config.recording_gradient_span = 90;
  config.accent_gradient_speed = 200;

  // Empty request, no stakes: stake 0 at now, gradient at the desktop's gradient time.
  const RelojDeGrabacion primero = arranque(RelojDeGrabacion{}, config, 50.0);
  EXPECT_TRUE(primero.grabando);
  EXPECT_EQ(primero.velocidad, 10.0);
  EXPECT_EQ(primero.arco, 90u);
  EXPECT_EQ(primero.hora_inicio, 50.0);
  // The desktop speed of 200 doubles the time, so 50 becomes 100. The recording speed of 10
  // applies from this point on.
  EXPECT_EQ(primero.gradiente_inicio, 100.0);
  ASSERT_EQ(primero.estacas.size(), 1u);
  EXPECT_EQ(primero.estacas[0], (Estaca{.n = 0,
                                        .hora = 50.0,
                                        .gradiente = 100.0,
                                        .desde = nullopt,
                                        .creada = 50.0,
                                        .archivo = {}}));
  EXPECT_EQ(primero.toma_desde, 0u);
  // Again, with stakes present: no stake; the gradient resumes from where it stopped.
  const RelojDeGrabacion segundo = arranque(cierre(primero, 60.0), config, 70.0);
  EXPECT_EQ(segundo.estacas.size(), 1u);
  // The first take ran from 50 to 60 at speed 10, so it stopped at 100 + 10 * 10 = 200. The
  // desktop's gradient at 70 would have been 140.
  EXPECT_EQ(segundo.gradiente_inicio, 200.0);
  EXPECT_EQ(segundo.hora_inicio, 70.0);

  // A requested time equal to the last one continues from `hora_fin` without a stake.
  const testing::Zone zone("UTC0");
  RelojDeGrabacion seguido;
  seguido.hora_pedida = "2024-03-01";
  seguido.hora_fin = 7200;
  seguido.estacas = {estaca(0)};
  // The spaces around the date must not make it a different request: it is compared and stored
  // trimmed.
  config.recording_fake_time = " 2024-03-01 ";
  const RelojDeGrabacion continuado = arranque(seguido, config, 10.0);
  EXPECT_EQ(continuado.hora_inicio, 7200.0);
  EXPECT_EQ(continuado.estacas.size(), 1u);
  EXPECT_EQ(continuado.hora_pedida, "2024-03-01");
  // Another requested time starts there and adds a stake.
  config.recording_fake_time = "2024-03-02";
  const RelojDeGrabacion otro = arranque(seguido, config, 10.0);
  // Midnight of the requested day as Unix seconds. The fixed UTC zone above makes this number the
  // same on every machine.
  EXPECT_EQ(otro.hora_inicio, 1709337600.0);
  ASSERT_EQ(otro.estacas.size(), 2u);
  EXPECT_EQ(otro.estacas[1].n, 1u);
  EXPECT_EQ(otro.estacas[1].hora, 1709337600.0);
  EXPECT_EQ(otro.toma_desde, 1u);
}

TEST(RelojTransiciones, ArranqueFromAChosenStake) {
  PyrnConfig config;
  RelojDeGrabacion e;
  e.estacas = {estaca(0), estaca(3, 0)};
  e.desde = 3;
  e.hora_fin = 1;
  // The chosen stake gives the gradient, 203, and becomes toma_desde. The choice itself is used
  // up, so desde is empty afterwards and the next start doesn't repeat it. Starting from an
  // existing stake adds no new one.
  const RelojDeGrabacion r = arranque(e, config, 500.0);
  EXPECT_TRUE(r.grabando);
  EXPECT_EQ(r.hora_inicio, 500.0);  // no requested time: now
  EXPECT_EQ(r.gradiente_inicio, 203.0);
  EXPECT_EQ(r.toma_desde, 3u);
  EXPECT_EQ(r.desde, nullopt);
  EXPECT_EQ(r.estacas, e.estacas);
  EXPECT_EQ(r.partida(), 3u);

  config.recording_fake_time = "2024-03-01 10:00";
  // The stake's hour of 103 wins over the 10:00 that was asked for, so the take continues from the
  // stake.
  EXPECT_EQ(arranque(e, config, 500.0).hora_inicio, 103.0);  // a time was asked: the stake's
}

TEST(RelojTransiciones, ClavarChainsStakes) {
  RelojDeGrabacion e = grabando_desde_1000();
  e.estacas = {estaca(0), estaca(3, 0)};
  e.toma_desde = 3;
  e.desde = 0;
  // Numbers follow the highest one in use, not the count: two stakes numbered 0 and 3 give 4, so a
  // gap left by a removal can't lead to a duplicate.
  EXPECT_EQ(e.proxima(), 4u);
  const RelojDeGrabacion r = clavar(e, 1010.0, "toma.mp4");
  ASSERT_EQ(r.estacas.size(), 3u);
  // The new stake holds the closed clock's values, and its parent is the stake the take started
  // from, 3, not the pending choice of 0.
  EXPECT_EQ(r.estacas[2], (Estaca{.n = 4,
                                  .hora = 5010.0,
                                  .gradiente = 40.0,
                                  .desde = 3,
                                  .creada = 1010.0,
                                  .archivo = "toma.mp4"}));
  EXPECT_EQ(r.toma_desde, 4u);
  EXPECT_EQ(r.desde, nullopt);
  EXPECT_FALSE(r.grabando);
}

TEST(RelojTransiciones, QuitarEstacas) {
  RelojDeGrabacion e;
  // The chain is 2 -> 1 -> 0, with stake 5 on its own. Stakes 0 and 5 have no recording, so their
  // empty names must not show up among the returned files.
  e.estacas = {estaca(0), estaca(1, 0, "uno"), estaca(2, 1, "dos"), estaca(5, nullopt, "")};
  e.toma_desde = 2;
  struct Case {
    const char* name;
    std::vector<std::uint32_t> quitar;
    std::optional<std::uint32_t> desde;
    std::optional<std::uint32_t> toma_desde;
    std::vector<std::string> archivos;
  };
  const Case cases[] = {
      {"current take and its parent: back to the grandparent", {2, 1}, 0, 0, {"uno", "dos"}},
      {"an unrelated stake", {5}, nullopt, 2, {}},
      {"the chain's root and the take: none survives", {0, 1, 2}, nullopt, nullopt, {"uno", "dos"}},
  };
  for (const Case& c : cases) {
    // When the take's stake is removed, the parents are followed to the first survivor: without 2
    // and 1 that is 0, which becomes both desde and toma_desde. Stake 5 is not in that chain, so
    // it is no substitute when the whole chain goes. The file names come in stake order, not in
    // the order of the request.
    const auto [r, archivos] = quitar_estacas(e, c.quitar);
    EXPECT_EQ(r.desde, c.desde) << c.name;
    EXPECT_EQ(r.toma_desde, c.toma_desde) << c.name;
    EXPECT_EQ(archivos, c.archivos) << c.name;
    EXPECT_EQ(r.estacas.size(), e.estacas.size() - c.quitar.size()) << c.name;
  }

  // Removing every stake forgets everything.
  RelojDeGrabacion grabando = grabando_desde_1000();
  grabando.estacas = e.estacas;
  const auto [vacio, todos] = quitar_estacas(grabando, {5, 2, 1, 0});
  // Even the running flag and the start times are dropped, not just the list.
  EXPECT_EQ(vacio, RelojDeGrabacion{});
  EXPECT_EQ(todos, (std::vector<std::string>{"uno", "dos"}));

  // A looping chain gives up instead of walking for ever.
  RelojDeGrabacion bucle;
  // Stakes 1 and 2 name each other as parent. Stake 7 keeps the list from becoming empty, so the
  // cleared desde comes from the walk giving up and not from the rule for removing every stake.
  bucle.estacas = {estaca(1, 2), estaca(2, 1), estaca(7)};
  bucle.desde = 1;
  const auto [sin_bucle, ninguno] = quitar_estacas(bucle, {1, 2});
  EXPECT_EQ(sin_bucle.desde, nullopt);
  EXPECT_EQ(sin_bucle.toma_desde, nullopt);
  EXPECT_TRUE(ninguno.empty());
}

}  // namespace
}  // namespace pyrn_config::reloj
