// The score file written behind the frame: moves do not wait for it, yet the quit report
// describes the file exactly as its last write left it, and a failed write is never lost or
// reported as a success.
#include "apoyo.hpp"

#include <brimtal_vozudaz_core/partida.hpp>
#include <brimtal_vozudaz_core/splitmix.hpp>
#include <format/codec.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>

namespace {

using namespace brimtal_vozudaz_quorvel;
using apoyo::leer;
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
  i.status = informe_de_salida(m, out, err);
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

// An undo while a write may still run: the file keeps its name, the rebuilt state shows no
// status from before the undo, and the next save describes the replayed record.
TEST_F(Guardado, AnUndoBehindAPendingWriteKeepsTheFileAndDropsTheOldStatus) {
  Modelo m = Modelo::nuevo(FECHA, apoyo::jugador(), "s.obj");
  for (int i = 0; i < 3; ++i) m = sin_esperar(std::move(m), msg::Jugar{4});
  m = sin_esperar(std::move(m), msg::Deshacer{});
  m.esperar_guardado();
  EXPECT_FALSE(m.estado);
  EXPECT_EQ(m.salida, "s.obj");
  m = apoyo::enviar(std::move(m), msg::Jugar{4});
  EXPECT_EQ(m.estado, "s.obj · 3 jugadas · 347 bytes");
  EXPECT_EQ(read_bytes("s.obj"), format::encode(m.sesion.partida()).value());
}

// The writer alone: requests queued behind a running write are replaced by newer ones, the
// newest always lands and its outcome is the one collected; one still asked when the writer
// goes is written before it is gone.
TEST_F(Guardado, TheNewestRequestAlwaysLands) {
  std::vector<std::uint8_t> ultimo;
  {
    GuardadoEnFondo escritor("s.obj");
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
