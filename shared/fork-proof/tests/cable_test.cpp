#include "fork_proof/cable/mirror.hpp"
#include "fork_proof/monotonico.hpp"

#include "helpers.hpp"

#include <gtest/gtest.h>

namespace {

using namespace fork_proof;
using namespace fork_proof::cable;
using fork_proof::test::filled;
using fork_proof::test::log_de;

const std::string kShortSig = "(de)serializacion compacta: firma no es de 64 bytes";
const std::string kEnd = "(de)serializacion compacta: fin de entrada inesperado";

TEST(Cable, EntryBytes) {
  Firma sig;
  for (std::size_t i = 0; i < sig.size(); ++i) sig[i] = static_cast<std::uint8_t>(i);
  const EntradaFirmada e{.indice = 300, .anterior = {}, .datos = {0x03}, .firma = sig};
  const LogFirmado log{.entradas = {e}, .autor = filled(0x5A)};
  const auto bytes = exportar_log(log).value();

  std::vector<std::uint8_t> expected(32, 0x5A);
  expected.push_back(0x01);
  expected.insert(expected.end(), {0xAC, 0x02});
  expected.insert(expected.end(), 32, 0x00);
  expected.insert(expected.end(), {0x01, 0x03, 0x40});
  expected.insert(expected.end(), sig.begin(), sig.end());
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(importar_log(bytes).value(), log);
}

TEST(Cable, LogRoundTrips) {
  const LogFirmado empty{.entradas = {}, .autor = filled(0x11)};
  auto bytes = exportar_log(empty).value();
  std::vector<std::uint8_t> expected(32, 0x11);
  expected.push_back(0);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(importar_log(bytes).value(), empty);

  LogFirmado log = log_de(1, 4);
  bytes = exportar_log(log).value();
  bytes.push_back(0xFF);  // trailing bytes are ignored
  EXPECT_EQ(importar_log(bytes).value(), log);

  // Import does not verify: a damaged signature still imports.
  log.entradas[2].firma[5] ^= 1;
  EXPECT_EQ(importar_log(exportar_log(log).value()).value(), log);
}

TEST(Cable, LogImportFailures) {
  const LogFirmado log = log_de(1, 2);
  // An entry whose signature string is 63 or 65 bytes long.
  for (std::size_t len : {63u, 65u}) {
    LogMirror m = LogMirror::de(log);
    m.entradas[1].firma.resize(len);
    const auto r = importar_log(format::encode(m).value());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().texto, "firma no es de 64 bytes");
    EXPECT_EQ(r.error().mostrar(), kShortSig);
  }
  // A count larger than the entries present.
  auto bytes = exportar_log(log).value();
  bytes[32] = 3;
  auto r = importar_log(bytes);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mostrar(), kEnd);
  EXPECT_EQ(importar_log(std::vector<std::uint8_t>(31, 0)).error().mostrar(), kEnd);

  // A malformed varint count.
  std::vector<std::uint8_t> long_varint(32, 0);
  long_varint.insert(long_varint.end(), 11, 0x80);
  EXPECT_EQ(importar_log(long_varint).error().texto, "varint demasiado largo");
}

TEST(Cable, ForkProofAndCheckpointRoundTrip) {
  const LogFirmado a = log_de(1, 3);
  const LogFirmado b = log_de(1, 3, 5);
  const ForkProof proof = *detectar_fork(a, b);
  const auto bytes = exportar_prueba(proof).value();
  EXPECT_EQ(importar_prueba(bytes).value(), proof);
  EXPECT_TRUE(importar_prueba(bytes)->verificar());
  EXPECT_EQ(importar_prueba(std::span(bytes).first(bytes.size() - 1)).error().mostrar(), kEnd);

  PruebaMirror m = format::decode<PruebaMirror>(bytes).value();
  m.segunda.firma.pop_back();
  EXPECT_EQ(importar_prueba(format::encode(m).value()).error().mostrar(), kShortSig);

  const testigo::Checkpoint cp{.autor = filled(2), .longitud = 300, .cabeza = filled(3)};
  const auto cpb = checkpoint_a_bytes(cp).value();
  std::vector<std::uint8_t> expected(32, 2);
  expected.insert(expected.end(), {0xAC, 0x02});
  expected.insert(expected.end(), 32, 3);
  EXPECT_EQ(cpb, expected);
  EXPECT_EQ(checkpoint_desde_bytes(cpb).value(), cp);
  EXPECT_EQ(checkpoint_desde_bytes(std::span(cpb).first(40)).error().mostrar(), kEnd);
}

testigo::Testigo sample_witness() {
  testigo::Testigo t;
  static_cast<void>(t.observar_log(log_de(1, 3)));
  static_cast<void>(t.observar_log(log_de(2, 1)));
  monotonico::CuentaSoberana c = monotonico::CuentaSoberana::nueva(filled(3), 0);
  if (!c.gastar(4)) ADD_FAILURE() << "a small spending was refused";
  static_cast<void>(t.observar_sello(c.sellar()));
  return t;
}

TEST(Cable, WitnessRoundTripsInKeyOrder) {
  const testigo::Testigo t = sample_witness();
  const auto bytes = exportar_testigo(t).value();
  const TestigoMirror m = format::decode<TestigoMirror>(bytes).value();
  ASSERT_EQ(m.logs.size(), 2u);
  EXPECT_LT(m.logs[0].autor, m.logs[1].autor);

  const testigo::Testigo back = importar_testigo(bytes).value();
  EXPECT_EQ(back.logs, t.logs);
  EXPECT_EQ(back.sellos, t.sellos);
}

// Seals of several authors go out in the order of their keys and all come back.
TEST(Cable, WitnessExportWithSeveralSeals) {
  testigo::Testigo t;
  for (std::uint8_t seed : {9, 3, 6}) {
    monotonico::CuentaSoberana c = monotonico::CuentaSoberana::nueva(filled(seed), 0);
    ASSERT_TRUE(c.gastar(seed).has_value());
    ASSERT_TRUE(std::holds_alternative<testigo::veredicto_sello::Primero>(t.observar_sello(c.sellar())));
  }
  const auto bytes = exportar_testigo(t).value();
  const TestigoMirror m = format::decode<TestigoMirror>(bytes).value();
  ASSERT_EQ(m.sellos.size(), 3u);
  EXPECT_LT(m.sellos[0].autor, m.sellos[1].autor);
  EXPECT_LT(m.sellos[1].autor, m.sellos[2].autor);
  const testigo::Testigo back = importar_testigo(bytes).value();
  EXPECT_EQ(back.sellos, t.sellos);
}

// An import holding two logs of one author judges the second against the first, as the
// witness would: the longer consistent one is kept, whichever comes first.
TEST(Cable, WitnessImportOfTwoLogsOfOneAuthor) {
  const LogFirmado shorter = log_de(1, 2);
  const LogFirmado longer = log_de(1, 4);
  for (const auto& order : {std::vector<LogFirmado>{shorter, longer}, std::vector<LogFirmado>{longer, shorter}}) {
    TestigoMirror m;
    for (const LogFirmado& l : order) m.logs.push_back(LogMirror::de(l));
    const testigo::Testigo back = importar_testigo(format::encode(m).value()).value();
    ASSERT_EQ(back.logs.size(), 1u);
    EXPECT_EQ(back.logs.at(longer.autor), longer);
  }
  // Two logs that fork: the first stays, the second is dropped.
  TestigoMirror forked;
  forked.logs.push_back(LogMirror::de(log_de(1, 3)));
  forked.logs.push_back(LogMirror::de(log_de(1, 3, 7)));
  const testigo::Testigo back = importar_testigo(format::encode(forked).value()).value();
  EXPECT_EQ(back.logs.at(longer.autor), log_de(1, 3));
}

TEST(Cable, WitnessImportForms) {
  const testigo::Testigo t = sample_witness();
  TestigoMirror m = format::decode<TestigoMirror>(exportar_testigo(t).value()).value();

  // The older form: logs only.
  const auto older = format::encode(m.logs).value();
  const testigo::Testigo from_older = importar_testigo(older).value();
  EXPECT_EQ(from_older.logs, t.logs);
  EXPECT_TRUE(from_older.sellos.empty());

  // A log that does not verify is dropped without an error.
  m.logs[0].entradas[0].datos = {0xEE};
  const testigo::Testigo dropped = importar_testigo(format::encode(m).value()).value();
  EXPECT_EQ(dropped.logs.size(), 1u);
  EXPECT_EQ(dropped.sellos.size(), 1u);

  // Bytes that are neither form give the full form's error.
  EXPECT_EQ(importar_testigo(std::vector<std::uint8_t>{0x01}).error().mostrar(), kEnd);
  EXPECT_EQ(importar_testigo(std::vector<std::uint8_t>{0x80}).error().mostrar(), kEnd);
  EXPECT_EQ(importar_testigo(std::vector<std::uint8_t>{}).error().mostrar(), kEnd);

  // A signature of the wrong length in an imported log fails the import.
  TestigoMirror short_sig = format::decode<TestigoMirror>(exportar_testigo(t).value()).value();
  short_sig.logs[1].entradas[0].firma.resize(10);
  EXPECT_EQ(importar_testigo(format::encode(short_sig).value()).error().mostrar(), kShortSig);
}

TEST(Cable, DamagedSealPartIsAnError) {
  const auto bytes = exportar_testigo(sample_witness()).value();
  // Cut inside the seal part: the log part alone would read as the older form, but the
  // bytes after it are not nothing, so the import fails.
  const auto cut = std::span(bytes).first(bytes.size() - 10);
  const auto r = importar_testigo(cut);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mostrar(), kEnd);
}

}  // namespace
