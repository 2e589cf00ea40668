/*
 * Drives the server through `atender`, the single call that takes a request and gives an answer,
 * and pins the byte format of both. A published log travels in exported form, is imported by the
 * server and then judged against what it holds for that author, and forks leave a proof that can
 * be asked for later. Within a test the order of requests matters, because each verdict depends on
 * what the same server has stored before. The protocol tests need no server object and check
 * encoding, decoding and the size limit directly.
 */
#include "fork_proof/cable/mirror.hpp"
#include "fork_proof/cable/servidor.hpp"
#include "fork_proof/monotonico.hpp"

#include "helpers.hpp"

#include <gtest/gtest.h>

namespace {

using namespace fork_proof;
using namespace fork_proof::cable;
using fork_proof::test::filled;
using fork_proof::test::log_de;

// Goes through the exported form that the request carries, so these tests cover the server's
// import as well as its verdict. The call to `value()` relies on the log being exportable.
Respuesta publicar(Servidor& s, const LogFirmado& log) { return s.atender(Peticion::publicar(log).value()); }

Respuesta veredicto(VeredictoWire v) { return {respuesta::Veredicto{std::move(v)}}; }

TEST(Servidor, PublishedLogs) {
  Servidor s;
  const LogFirmado two = log_de(1, 2);
  EXPECT_EQ(publicar(s, two), veredicto(veredicto_wire::Nuevo{}));
  EXPECT_EQ(publicar(s, two), veredicto(veredicto_wire::SinNovedad{}));
  // The count is the number of entries added to the stored log: 5 - 2 = 3.
  EXPECT_EQ(publicar(s, log_de(1, 5)), veredicto(veredicto_wire::Extendido{3}));

  // The chain of this log starts from a root other than zero, so it does not verify as a published
  // log even though its signatures are genuine.
  Escritor rooted = Escritor::desde_vozudaz_con_raiz(filled(2), filled(9));
  rooted.anexar({1});
  EXPECT_EQ(publicar(s, rooted.log()), veredicto(veredicto_wire::Invalido{}));

  const LogFirmado empty = log_de(3, 0);
  EXPECT_EQ(publicar(s, empty), veredicto(veredicto_wire::Nuevo{}));
  // A known author with an empty log gets a checkpoint of length 0 and a zero digest, which
  // differs from the answer without a checkpoint that an unknown author gets.
  EXPECT_EQ(s.atender({peticion::Checkpoint{empty.autor}}),
            (Respuesta{respuesta::Checkpoint{testigo::Checkpoint{empty.autor, 0, Digest{}}}}));
  EXPECT_EQ(s.atender({peticion::Checkpoint{two.autor}}),
            (Respuesta{respuesta::Checkpoint{testigo::Checkpoint{two.autor, 5, log_de(1, 5).cabeza()}}}));
}

TEST(Servidor, ForkIsRecordedAndServed) {
  Servidor s;
  const LogFirmado a = log_de(1, 4);
  // The third argument sets the first payload, so this log parts from `a` at entry 0, where 7
  // stands in place of 0.
  const LogFirmado b = log_de(1, 4, 7);
  ASSERT_EQ(publicar(s, a), veredicto(veredicto_wire::Nuevo{}));
  EXPECT_EQ(publicar(s, b), veredicto(veredicto_wire::Fork{}));
  ASSERT_EQ(s.pruebas.count(a.autor), 1u);

  const Respuesta r = s.atender({peticion::Prueba{a.autor}});
  const auto& bytes = std::get<respuesta::Prueba>(r.cuerpo).prueba;
  ASSERT_TRUE(bytes);
  const ForkProof proof = importar_prueba(*bytes).value();
  EXPECT_TRUE(proof.verificar());
  // The stored log supplies `primera` and the incoming one `segunda`.
  EXPECT_EQ(proof.primera, a.entradas[0]);

  // A later fork of the same author replaces the proof.
  EXPECT_EQ(publicar(s, log_de(1, 4, 20)), veredicto(veredicto_wire::Fork{}));
  // The log held for the author is still `a`, so the new fork is measured against it and `segunda`
  // is the entry with payload 20.
  EXPECT_EQ(s.pruebas.at(a.autor).segunda.datos, std::vector<std::uint8_t>{20});
}

TEST(Servidor, UnknownAuthorsGetEmptyAnswers) {
  Servidor s;
  const ClavePublica k = filled(4);
  EXPECT_EQ(s.atender({peticion::Checkpoint{k}}), Respuesta{respuesta::Checkpoint{}});
  EXPECT_EQ(s.atender({peticion::Prueba{k}}), Respuesta{respuesta::Prueba{}});
  EXPECT_EQ(s.atender({peticion::Sello{k}}), Respuesta{respuesta::Sello{}});
  // The answer is the variant index 1 followed by the option tag 0 for an absent checkpoint.
  EXPECT_EQ(Respuesta{respuesta::Checkpoint{}}.a_bytes().value(), (std::vector<std::uint8_t>{1, 0}));
}

TEST(Servidor, Seals) {
  Servidor s;
  monotonico::CuentaSoberana c = monotonico::CuentaSoberana::nueva(filled(5), 0);
  // The first seal is taken before any spending and has total 0, the second has total 3, and
  // Avanza reports the difference.
  const format::tipos::SelloEpoca first = c.sellar();
  ASSERT_TRUE(c.gastar(3).has_value());
  const format::tipos::SelloEpoca second = c.sellar();
  using testigo::VeredictoSello;
  namespace vs = testigo::veredicto_sello;
  EXPECT_EQ(s.atender({peticion::PublicarSello{first}}), (Respuesta{respuesta::VeredictoSello{vs::Primero{}}}));
  EXPECT_EQ(s.atender({peticion::PublicarSello{second}}), (Respuesta{respuesta::VeredictoSello{vs::Avanza{3}}}));
  EXPECT_EQ(s.atender({peticion::Sello{first.autor}}), (Respuesta{respuesta::Sello{second}}));
}

TEST(Servidor, UnreadableAndOversizedLogs) {
  Servidor s;
  Respuesta r = s.atender({peticion::Publicar{{1, 2, 3}}});
  ASSERT_TRUE(std::holds_alternative<respuesta::Error>(r.cuerpo));
  EXPECT_EQ(std::get<respuesta::Error>(r.cuerpo).texto,
            "log ilegible: (de)serializacion compacta: fin de entrada inesperado");

  // Exactly the cap is read; one byte more is refused without importing it (a request already
  // decoded in memory can carry any size, so the server checks again).
  std::vector<std::uint8_t> at_cap = exportar_log(log_de(1, 1)).value();
  // The zero padding comes after a complete export and is ignored by the import, so the log is
  // still valid and only its size is put to the test.
  at_cap.resize(Servidor::kMaxLogExport, 0);
  EXPECT_EQ(s.atender({peticion::Publicar{at_cap}}), veredicto(veredicto_wire::Nuevo{}));
  at_cap.push_back(0);
  r = s.atender({peticion::Publicar{std::move(at_cap)}});
  ASSERT_TRUE(std::holds_alternative<respuesta::Error>(r.cuerpo));
  EXPECT_EQ(std::get<respuesta::Error>(r.cuerpo).texto.rfind("log demasiado grande", 0), 0u);
}

TEST(Protocolo, OversizedLogIsRefusedFromItsLengthBeforeItIsCopied) {
  // Index 0 and a length one past the cap, with none of the export's bytes behind it: only a
  // decoder that looks at the length first can tell the size, as the bytes are not there.
  const std::size_t cap = 1000;
  // The length is a varint, seven bits a byte with the lowest first: 0xE9 gives 105 and asks for
  // another byte, 0x07 adds 7 * 128 = 896, together 1001.
  std::vector<std::uint8_t> request = {0x00, 0xE9, 0x07};  // 1001
  auto refused = Peticion::desde_bytes(request, cap);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().texto, "log demasiado grande: 1001 bytes, el maximo es 1000");
  // At the cap it is read as usual, and here ends early.
  request[1] = 0xE8;  // 1000
  EXPECT_EQ(Peticion::desde_bytes(request, cap).error().texto, "fin de entrada inesperado");
  // Three header bytes and 1000 bytes of content make a full request, which decodes although the
  // content is no readable log: the decoder leaves that to the server.
  request.resize(3 + cap, 0);
  EXPECT_EQ(Peticion::desde_bytes(request, cap).value(), (Peticion{peticion::Publicar{std::vector<std::uint8_t>(cap, 0)}}));
  // An index written in more bytes than it needs is not read as a `Publicar` behind the check.
  EXPECT_FALSE(Peticion::desde_bytes(std::vector<std::uint8_t>{0x80, 0x00, 0xE9, 0x07}, cap).has_value());
}

TEST(Protocolo, WireBytes) {
  const ClavePublica k = filled(0x42);
  std::vector<std::uint8_t> checkpoint_req = {0x01};
  checkpoint_req.insert(checkpoint_req.end(), k.begin(), k.end());
  EXPECT_EQ(Peticion{peticion::Checkpoint{k}}.a_bytes().value(), checkpoint_req);
  EXPECT_EQ(Peticion::desde_bytes(checkpoint_req, Servidor::kMaxLogExport).value(), Peticion{peticion::Checkpoint{k}});

  const LogFirmado log = log_de(1, 1);
  const auto exported = exportar_log(log).value();
  const auto publish = Peticion::publicar(log).value().a_bytes().value();
  ASSERT_EQ(exported.size(), 133u);
  ASSERT_EQ(publish.size(), 3 + exported.size());  // 00, the two-byte varint 133, the export
  EXPECT_EQ(publish[0], 0x00);
  // 133 is 5 + 1 * 128, so the first byte is 5 with the continuation bit set, 0x85, and the second
  // is 1.
  EXPECT_EQ(publish[1], 0x85);
  EXPECT_EQ(publish[2], 0x01);
  EXPECT_EQ(std::vector<std::uint8_t>(publish.end() - exported.size(), publish.end()), exported);

  // Nested variants write one index each: 0 for the verdict answer, 2 for Extendido, then the
  // count 2. The error below is index 5, text length 1 and the letter x.
  EXPECT_EQ(veredicto(veredicto_wire::Extendido{2}).a_bytes().value(), (std::vector<std::uint8_t>{0, 2, 2}));
  EXPECT_EQ((Respuesta{respuesta::Error{"x"}}).a_bytes().value(), (std::vector<std::uint8_t>{5, 1, 0x78}));

  // Round trips of every answer kind, trailing bytes ignored.
  monotonico::CuentaSoberana c = monotonico::CuentaSoberana::nueva(filled(5), 0);
  const Respuesta answers[] = {
      veredicto(veredicto_wire::Invalido{}),
      {respuesta::Checkpoint{testigo::Checkpoint{k, 3, filled(1)}}},
      {respuesta::Prueba{std::vector<std::uint8_t>{1, 2}}},
      {respuesta::VeredictoSello{testigo::veredicto_sello::Retrocede{4, 2}}},
      {respuesta::Sello{c.sellar()}},
      {respuesta::Error{"ñ"}},
  };
  for (const Respuesta& a : answers) {
    auto bytes = a.a_bytes().value();
    bytes.push_back(0x09);
    EXPECT_EQ(Respuesta::desde_bytes(bytes).value(), a);
  }
  const Peticion requests[] = {{peticion::Prueba{k}}, {peticion::PublicarSello{c.sellar()}}, {peticion::Sello{k}}};
  for (const Peticion& p : requests) EXPECT_EQ(Peticion::desde_bytes(p.a_bytes().value(), Servidor::kMaxLogExport).value(), p);

  // Request indices run from 0 to 4 and answer indices from 0 to 5, so 5 here and 6 below are the
  // first values out of range.
  EXPECT_EQ(Peticion::desde_bytes(std::vector<std::uint8_t>{5}, Servidor::kMaxLogExport).error().texto, "indice de variante fuera de rango");
  EXPECT_EQ(Respuesta::desde_bytes(std::vector<std::uint8_t>{6}).error().texto, "indice de variante fuera de rango");
  EXPECT_EQ(Respuesta::desde_bytes(std::vector<std::uint8_t>{1, 2}).error().texto,
            "etiqueta de opcion no valida (ni 0 ni 1)");
  // Index 5 and length 1 are in order, but the byte 0xFF cannot occur in UTF-8, so the text itself
  // is refused.
  EXPECT_EQ(Respuesta::desde_bytes(std::vector<std::uint8_t>{5, 1, 0xFF}).error().texto, "texto no es utf-8 valido");
  // A checkpoint request needs 32 key bytes after its index and only one follows.
  EXPECT_EQ(Peticion::desde_bytes(std::vector<std::uint8_t>{1, 0}, Servidor::kMaxLogExport).error().texto, "fin de entrada inesperado");
}

}  // namespace
