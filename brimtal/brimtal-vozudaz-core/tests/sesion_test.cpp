#include "brimtal_vozudaz_core/historial.hpp"
#include "brimtal_vozudaz_core/sesion.hpp"

#include <atomic_file/atomic_file.hpp>
#include <format/cable.hpp>

#include <gtest/gtest.h>
#include <sodium.h>
#include <test_support/temp_dir.hpp>

#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace brimtal_vozudaz_core;

using test_support::TempDir;

fork_proof::Semilla semilla(std::uint8_t b) {
  fork_proof::Semilla s{};
  s.fill(b);
  return s;
}

const auto leer = &test_support::read_bytes;

std::vector<Jugada> camino_de(std::uint64_t vozudaz) {
  auto g = generador::generar_piso(generador::semilla_de_piso(vozudaz, 0), generador::LARGO_CAMINATA,
                                   generador::nivel_de(generador::indice_de_nivel(vozudaz, 0)));
  EXPECT_TRUE(g);
  return g ? g->jugadas : std::vector<Jugada>{};
}

TEST(Sesion, SeedOfTheDayAndRecordPrefix) {
  EXPECT_EQ(vozudaz_del_dia(20260114), 0x10094E1FE38DEA28ull);
  auto s = Sesion::nueva(20260114, semilla(7));
  EXPECT_EQ(s.vozudaz, 0x10094E1FE38DEA28ull);
  EXPECT_EQ(s.motor.nivel().nombre, "llano");
  auto bytes = format::encode(s.partida()).value();
  const std::vector<std::uint8_t> prefijo = {0x01, 0x92, 0xCA, 0xD4, 0x09, 0xA8, 0xD4, 0xB7,
                                             0x9C, 0xFE, 0xC3, 0xD3, 0x84, 0x10};
  ASSERT_EQ(bytes.size(), prefijo.size() + 32 + 1);
  EXPECT_TRUE(std::equal(prefijo.begin(), prefijo.end(), bytes.begin()));
  EXPECT_TRUE(std::equal(s.escritor.log().autor.begin(), s.escritor.log().autor.end(), bytes.begin() + 14));
  EXPECT_EQ(bytes.back(), 0x00);  // no moves yet
}

TEST(Sesion, GenesisRootAndSchemaPeek) {
  auto r = raiz_genesis(1, 20260114, 0x10094E1FE38DEA28ull);
  std::vector<std::uint8_t> m(std::begin("brimtal-vozudaz:genesis"), std::end("brimtal-vozudaz:genesis") - 1);
  for (std::uint8_t b : {0x01, 0x00, 0x12, 0x25, 0x35, 0x01, 0x28, 0xEA, 0x8D, 0xE3, 0x1F, 0x4E, 0x09, 0x10}) m.push_back(b);
  ASSERT_EQ(m.size(), 37u);
  EXPECT_EQ(r, format::cable::hash(m));
  const std::vector<std::uint8_t> uno = {0x01, 0x99}, vacio = {}, corto = {0x80};
  const std::vector<std::uint8_t> largo = {0x80, 0x80, 0x80, 0x80, 0x80, 0x01};
  EXPECT_EQ(PartidaFirmada::esquema_de(uno), 1u);
  EXPECT_EQ(PartidaFirmada::esquema_de(vacio), std::nullopt);
  EXPECT_EQ(PartidaFirmada::esquema_de(corto), std::nullopt);
  EXPECT_EQ(PartidaFirmada::esquema_de(largo), std::nullopt);
}

TEST(Sesion, OutcomesAndLogEntries) {
  auto s = Sesion::con_vozudaz(20260114, semilla(1), 0x10094E1FE38DEA28ull);
  EXPECT_EQ(s.jugar(std::uint8_t{9}), Registro::RECHAZADA);
  EXPECT_TRUE(s.escritor.log().entradas.empty());
  // A move into the edge is refused and adds nothing.
  for (std::uint8_t m = 0; m < 4; ++m) {
    auto copia = s.motor;
    if (copia.aplicar(*jugada_de(m)) == Desenlace::RECHAZADA) {
      EXPECT_EQ(s.jugar(m), Registro::RECHAZADA);
      EXPECT_TRUE(s.escritor.log().entradas.empty());
    }
  }
  EXPECT_EQ(s.jugar(std::uint8_t{5}), Registro::REGISTRADA);
  ASSERT_EQ(s.escritor.log().entradas.size(), 1u);
  EXPECT_EQ(s.escritor.log().entradas[0].datos, std::vector<std::uint8_t>{5});
  EXPECT_EQ(s.escritor.log().entradas[0].anterior, raiz_genesis(1, 20260114, 0x10094E1FE38DEA28ull));
  s.motor.terminada = true;
  EXPECT_EQ(s.jugar(std::uint8_t{4}), Registro::TERMINADA);
  EXPECT_EQ(s.escritor.log().entradas.size(), 1u);
}

// The all-zero seed is refused as a private seed, so the match signs with the key of its hash:
// the author is the public key of BLAKE3(32 zero bytes), not that of the zero seed itself.
TEST(Sesion, ZeroIdentitySignsWithTheHashedKey) {
  auto s = Sesion::con_vozudaz(20260114, semilla(0), 42);
  EXPECT_EQ(s.jugar(std::uint8_t{4}), Registro::REGISTRADA);
  ASSERT_GE(sodium_init(), 0);
  const fork_proof::Semilla zero = semilla(0);
  const auto hashed_seed = format::cable::hash(zero);
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> from_hash{}, from_zero{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
  crypto_sign_seed_keypair(from_hash.data(), secret.data(), hashed_seed.data());
  crypto_sign_seed_keypair(from_zero.data(), secret.data(), zero.data());
  EXPECT_TRUE(std::equal(from_hash.begin(), from_hash.end(), s.escritor.log().autor.begin()));
  EXPECT_FALSE(std::equal(from_zero.begin(), from_zero.end(), s.escritor.log().autor.begin()));
  EXPECT_FALSE(fork_proof::Escritor::desde_vozudaz_estandar_con_raiz(zero, raiz_genesis(1, 20260114, 42)));
  EXPECT_TRUE(s.escritor.log().verificar_desde(raiz_genesis(1, 20260114, 42)));
}

// A whole headless game: the generator's own solving walk, the record written after every
// move, then read back and verified as a verifier would.
TEST(Sesion, SolvedFloorRecordVerifiesAndReplays) {
  TempDir d;
  const fs::path out = d.path / "brimtal-vozudaz-20260114.obj";
  const std::uint64_t voz = vozudaz_del_dia(20260114);
  auto a = Sesion::con_vozudaz(20260114, semilla(3), voz);
  auto b = Sesion::con_vozudaz(20260114, semilla(3), voz);
  const auto camino = camino_de(voz);
  ASSERT_FALSE(camino.empty());
  for (Jugada j : camino) {
    ASSERT_EQ(a.jugar(j), Registro::REGISTRADA);
    ASSERT_EQ(b.jugar(static_cast<std::uint8_t>(j)), Registro::REGISTRADA);
    ASSERT_TRUE(guardar_partida(out, a.partida()));
  }
  EXPECT_EQ(a.motor.ganados, 1u);
  EXPECT_EQ(a.motor.piso_n, 1u);
  EXPECT_EQ(format::encode(a.partida()).value(), format::encode(b.partida()).value());

  auto bytes = leer(out);
  auto partida = format::decode<PartidaFirmada>(bytes);
  ASSERT_TRUE(partida);
  auto varint = [](std::uint64_t v) { std::size_t n = 1; while (v >= 0x80) { v >>= 7; ++n; } return n; };
  std::size_t esperado = 14 + 32 + varint(camino.size());
  for (std::size_t i = 0; i < camino.size(); ++i) esperado += varint(i) + 99;
  EXPECT_EQ(bytes.size(), esperado);
  auto log = partida->a_log();
  ASSERT_TRUE(log);
  EXPECT_TRUE(log->verificar_desde(partida->raiz()));
  auto motor = Vozudaz::nuevo(partida->vozudaz);
  for (const auto& e : log->entradas) {
    ASSERT_EQ(e.datos.size(), 1u);
    motor.aplicar(*jugada_de(e.datos[0]));
  }
  EXPECT_EQ(motor, a.motor);

  auto tampered = *partida;
  tampered.entradas[0].datos[0] ^= 1;
  EXPECT_FALSE(tampered.a_log()->verificar_desde(tampered.raiz()));
  tampered.entradas[0].firma.pop_back();
  EXPECT_EQ(tampered.a_log().error(), fork_proof::ErrorVerificacion::FirmaInvalida);
}

TEST(Sesion, FailedScoreWriteKeepsTheOldFile) {
  TempDir d;
  // A folder in the temporary's place makes any write fail, for root too.
  const fs::path out = d.path / "s.obj";
  std::ofstream(out) << "previa";
  fs::create_directory(atomic_file::temporary_for(out));
  auto s = Sesion::con_vozudaz(20260114, semilla(3), 5);
  auto r = guardar_partida(out, s.partida());
  EXPECT_FALSE(r);
  std::ifstream in(out);
  std::string contenido;
  in >> contenido;
  EXPECT_EQ(contenido, "previa");
}

Piso piso_de_prueba() {
  Piso p = Piso::sembrado(2, 3, {Enemigo{Pos{0, 0}, false}, Enemigo{Pos{5, 5}, true}});
  p.figura[1] = true;
  p.figura[35] = true;
  return p;
}

TEST(Historial, ThumbnailAndStartRules) {
  auto m = Miniatura::de_piso(piso_de_prueba());
  EXPECT_EQ(m.jugador, 20);
  EXPECT_EQ(m.enemigos, (1ull << 0) | (1ull << 35));
  EXPECT_EQ(m.figura, (1ull << 1) | (1ull << 35));

  Historial h;
  h.empezar(10, 20260101, piso_de_prueba());
  h.reintento(10);
  h.ganados(10, 3);
  h.ganados(10, 2);
  h.ganados(99, 7);
  h.empezar(11, 20260102, Piso::sembrado(0, 0, {}));
  h.empezar(10, 20260105, Piso::sembrado(1, 1, {}));
  ASSERT_EQ(h.intentos.size(), 2u);
  const Intento& e = h.intentos.front();
  EXPECT_EQ(e.vozudaz, 10u);
  EXPECT_EQ(e.primer_dia, 20260101u);
  EXPECT_EQ(e.ultimo_dia, 20260105u);
  EXPECT_EQ(e.reintentos, 1u);
  EXPECT_EQ(e.ganados, 3u);
  EXPECT_EQ(e.miniatura.jugador, 20);  // the first start's thumbnail stays
  EXPECT_EQ(h.de(99), nullptr);

  h.intentos.front().reintentos = 0xFFFFFFFFu;
  h.reintento(10);
  EXPECT_EQ(h.de(10)->reintentos, 0u);

  Historial lleno;
  for (std::uint64_t s = 0; s < 201; ++s) lleno.empezar(s, 1, Piso::sembrado(0, 0, {}));
  ASSERT_EQ(lleno.intentos.size(), 200u);
  EXPECT_EQ(lleno.intentos.front().vozudaz, 200u);
  EXPECT_EQ(lleno.de(0), nullptr);
}

TEST(Historial, FileRoundTripVersionAndCap) {
  TempDir d;
  const fs::path ruta = d.path / "brimtal" / "historial.obj";
  Historial h;
  h.empezar(7, 20260101, piso_de_prueba());
  ASSERT_TRUE(h.guardar_en(ruta));
  auto bytes = leer(ruta);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[1], 0x01);
  EXPECT_EQ(Historial::cargar_de(ruta), h);

  bytes[0] = 0x02;
  std::ofstream(ruta, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  EXPECT_EQ(Historial::cargar_de(ruta), Historial{});
  EXPECT_EQ(Historial::cargar_de(d.path / "missing"), Historial{});

  // A forged count far beyond the bytes reads as empty; an overlong list keeps 200.
  const std::uint8_t forjado[] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  std::ofstream(ruta, std::ios::binary).write(reinterpret_cast<const char*>(forjado), sizeof forjado);
  EXPECT_EQ(Historial::cargar_de(ruta), Historial{});
  Historial muchos;
  for (std::uint64_t s = 0; s < 300; ++s) muchos.intentos.push_back(Intento{.vozudaz = s, .miniatura = {}});
  auto enc = format::encode(muchos).value();
  std::ofstream(ruta, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(enc.data()), std::streamsize(enc.size()));
  auto leido = Historial::cargar_de(ruta);
  ASSERT_EQ(leido.intentos.size(), 200u);
  EXPECT_EQ(leido.intentos.back().vozudaz, 199u);
}

// Changes made on what the file holds at the write: the worlds another writer put there since
// this one read the file stay, the changes land on them in order, and a run of changes joined
// byte for byte reads back as one run.
TEST(Historial, ChangesAreMadeOnWhatTheFileHolds) {
  TempDir d;
  const fs::path ruta = d.path / "brimtal" / "historial.obj";
  Historial otro;
  otro.empezar(1, 20260101, piso_de_prueba());
  otro.empezar(2, 20260101, piso_de_prueba());
  ASSERT_TRUE(otro.guardar_en(ruta));

  const std::vector<Cambio> primeros = {Cambio::empezar(3, 20260102, Piso::sembrado(0, 0, {})), Cambio::reintento(1)};
  const std::vector<Cambio> luego = {Cambio::ganados(1, 4), Cambio::empezar(1, 20260103, Piso::sembrado(5, 5, {}))};
  auto bytes = Cambio::codificar(primeros).value();
  const auto mas = Cambio::codificar(luego).value();
  bytes.insert(bytes.end(), mas.begin(), mas.end());
  const auto todos = Cambio::decodificar(bytes);
  ASSERT_TRUE(todos);
  ASSERT_EQ(todos->size(), 4u);
  EXPECT_EQ((*todos)[0], primeros[0]);
  EXPECT_EQ((*todos)[3], luego[1]);
  EXPECT_FALSE(Cambio::decodificar(std::vector<std::uint8_t>{0x07}));

  ASSERT_TRUE(Historial::anotar_en(ruta, *todos).escrito);
  Historial esperado = otro;
  for (const Cambio& c : *todos) esperado.aplicar(c);
  const Historial leido = Historial::cargar_de(ruta);
  EXPECT_EQ(leido, esperado);
  ASSERT_EQ(leido.intentos.size(), 3u);
  EXPECT_EQ(leido.intentos[0].vozudaz, 1u);  // started again last
  EXPECT_EQ(leido.intentos[0].reintentos, 1u);
  EXPECT_EQ(leido.intentos[0].ganados, 4u);
  EXPECT_EQ(leido.intentos[0].primer_dia, 20260101u);
  EXPECT_EQ(leido.intentos[0].ultimo_dia, 20260103u);
  EXPECT_EQ(leido.intentos[0].miniatura, Miniatura::de_piso(piso_de_prueba()));
  EXPECT_EQ(leido.intentos[1].vozudaz, 3u);
  EXPECT_EQ(leido.intentos[2].vozudaz, 2u);
}

// What holds no history of ours under the history's name (a file cut short by a byte, a few
// bytes changed, another version, bytes that were never a history, a file too large to be one)
// is never written over. Opening the history at start-up moves it to a new name beside it and
// starts the empty history; so does a write that finds it there, and the new history holds that
// write's changes alone. A second such file gets the next name; the first stays as it was.
TEST(Historial, AFileThatHoldsNoHistoryOfOursIsKeptAside) {
  Historial dos;
  dos.empezar(1, 20260101, piso_de_prueba());
  dos.empezar(2, 20260102, piso_de_prueba());
  const auto bien = format::encode(dos).value();
  struct Caso {
    const char* que;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Caso> casos = {{"cut by one byte", {bien.begin(), bien.end() - 1}},
                             {"bytes changed", bien},
                             {"another version", bien},
                             {"not a history", {'o', 't', 'r', 'a'}},
                             {"empty", {}},
                             {"too large", std::vector<std::uint8_t>(70 * 1024, 0x01)}};
  std::fill(casos[1].bytes.end() - 3, casos[1].bytes.end(), 0x80);  // the last varint runs past the end
  casos[2].bytes[0] = 0x02;
  const std::vector<Cambio> cambio = {Cambio::empezar(3, 20260103, Piso::sembrado(0, 0, {}))};
  for (const Caso& c : casos) {
    for (const bool al_abrir : {true, false}) {
      SCOPED_TRACE(std::string(c.que) + (al_abrir ? ", opened" : ", written"));
      TempDir d;
      const fs::path ruta = d.path / "brimtal" / "historial.obj";
      const fs::path aparte = d.path / "brimtal" / "historial-ilegible-1.obj";
      fs::create_directories(ruta.parent_path());
      const auto escribir = [&](const std::vector<std::uint8_t>& b) {
        std::ofstream(ruta, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
      };
      escribir(c.bytes);
      if (al_abrir) {
        const Historial::Apertura a = Historial::abrir(ruta);
        EXPECT_EQ(a.historial, Historial{});
        EXPECT_EQ(a.apartado, aparte);
        EXPECT_EQ(a.sin_apartar, std::nullopt);
        EXPECT_FALSE(fs::exists(ruta));  // opening writes no history
      } else {
        const Anotacion a = Historial::anotar_en(ruta, cambio);
        EXPECT_TRUE(a.escrito);
        EXPECT_EQ(a.apartado, aparte);
        Historial solo;
        solo.aplicar(cambio[0]);
        EXPECT_EQ(Historial::cargar_de(ruta), solo);
      }
      EXPECT_EQ(leer(aparte), c.bytes);

      escribir(c.bytes);
      const auto segundo = al_abrir ? Historial::abrir(ruta).apartado : Historial::anotar_en(ruta, cambio).apartado;
      EXPECT_EQ(segundo, d.path / "brimtal" / "historial-ilegible-2.obj");
      EXPECT_EQ(leer(aparte), c.bytes);
    }
  }

  // What cannot be moved aside (a folder under the name) stays, and no write goes over it.
  TempDir d;
  const fs::path ruta = d.path / "brimtal" / "historial.obj";
  fs::create_directories(ruta);
  const Historial::Apertura a = Historial::abrir(ruta);
  EXPECT_EQ(a.apartado, std::nullopt);
  EXPECT_EQ(a.sin_apartar, std::make_error_code(std::errc::is_a_directory));
  const Anotacion escrita = Historial::anotar_en(ruta, cambio);
  EXPECT_FALSE(escrita.escrito);
  EXPECT_EQ(escrita.apartado, std::nullopt);
  EXPECT_TRUE(fs::is_directory(ruta));
}

// The files this program writes are read as they always were, and nothing is moved: the
// history, also with bytes after its last entry or more entries than are kept, a missing file,
// and a missing folder.
TEST(Historial, FilesOfOursAreReadAndLeftInPlace) {
  Historial h;
  h.empezar(7, 20260101, piso_de_prueba());
  auto bien = format::encode(h).value();
  auto con_cola = bien;
  con_cola.push_back(0xFF);
  Historial muchos;
  for (std::uint64_t s = 0; s < 300; ++s) muchos.intentos.push_back(Intento{.vozudaz = s, .miniatura = {}});
  Historial doscientos = muchos;
  doscientos.intentos.resize(200);
  struct Caso {
    const char* que;
    std::optional<std::vector<std::uint8_t>> bytes;
    Historial esperado;
  };
  const Caso casos[] = {{"a history", bien, h},
                        {"bytes after it", con_cola, h},
                        {"300 entries", format::encode(muchos).value(), doscientos},
                        {"missing", std::nullopt, Historial{}}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    TempDir d;
    const fs::path ruta = d.path / "brimtal" / "historial.obj";
    fs::create_directories(ruta.parent_path());
    if (c.bytes) {
      std::ofstream(ruta, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes->data()), std::streamsize(c.bytes->size()));
    }
    const Historial::Apertura a = Historial::abrir(ruta);
    EXPECT_EQ(a.historial, c.esperado);
    EXPECT_EQ(a.apartado, std::nullopt);
    EXPECT_EQ(a.sin_apartar, std::nullopt);
    EXPECT_EQ(std::distance(fs::directory_iterator(ruta.parent_path()), fs::directory_iterator{}), c.bytes ? 1 : 0);
    const Anotacion escrita = Historial::anotar_en(ruta, std::vector<Cambio>{Cambio::reintento(7)});
    EXPECT_TRUE(escrita.escrito);
    EXPECT_EQ(escrita.apartado, std::nullopt);
  }
  TempDir d;
  const Historial::Apertura sin_carpeta = Historial::abrir(d.path / "brimtal" / "historial.obj");
  EXPECT_EQ(sin_carpeta.historial, Historial{});
  EXPECT_EQ(sin_carpeta.sin_apartar, std::nullopt);
  EXPECT_FALSE(fs::exists(d.path / "brimtal"));
}

TEST(Historial, Location) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string sx = xdg ? xdg : "", sh = home ? home : "";
  ::setenv("XDG_DATA_HOME", "/datos", 1);
  EXPECT_EQ(Historial::ruta(), fs::path("/datos/brimtal/historial.obj"));
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/casa", 1);
  EXPECT_EQ(Historial::ruta(), fs::path("/casa/.local/share/brimtal/historial.obj"));
  // Empty and relative values are not folders of the rules: the current folder is never chosen.
  for (const char* ignored : {"", "datos"}) {
    ::setenv("XDG_DATA_HOME", ignored, 1);
    EXPECT_EQ(Historial::ruta(), fs::path("/casa/.local/share/brimtal/historial.obj")) << ignored;
  }
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("HOME");
  EXPECT_EQ(Historial::ruta(), fs::path("./brimtal/historial.obj"));
  if (xdg) ::setenv("XDG_DATA_HOME", sx.c_str(), 1);
  if (home) ::setenv("HOME", sh.c_str(), 1);
}

}  // namespace
