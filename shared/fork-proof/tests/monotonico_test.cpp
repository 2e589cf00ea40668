/*
 * Tests the spending account, whose running total never falls, and the seals that sum it up.
 * Accepted spendings become payloads in a signed log that starts from a root hashed out of epoch,
 * starting total and link, and the seal carries the resulting total, head and length under a
 * signature. The tests build accounts from fixed seeds, replay their logs back to a total, and
 * compare pairs of seals made by `firmado`. No state passes from one test to another, as each
 * builds its own accounts.
 */
#include "fork_proof/monotonico.hpp"
#include "fork_proof/publicacion.hpp"

#include "helpers.hpp"

#include <format/cable.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string_view>

namespace {

using namespace fork_proof;
using namespace fork_proof::monotonico;
using fork_proof::test::filled;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(RaizCuenta, HashesTheGenesisLayout) {
  // The expected bytes are laid out by hand, so a change in field order, width or byte order shows
  // up here. Both numbers take eight bytes, lowest first: 256 is 00 01 followed by six zeros.
  constexpr std::string_view tag = "fork-proof::cuenta-soberana:genesis";
  std::vector<std::uint8_t> m(tag.begin(), tag.end());
  m.insert(m.end(), {0x01, 0x00});
  m.insert(m.end(), {0x05, 0, 0, 0, 0, 0, 0, 0});
  m.insert(m.end(), {0x00, 0x01, 0, 0, 0, 0, 0, 0});
  m.insert(m.end(), 32, 0xAA);
  EXPECT_EQ(raiz_cuenta(5, 256, filled(0xAA)), format::cable::hash(m));
}

TEST(Avance, PayloadIsEpochAmountReference) {
  const Avance a{.referencia = filled(0x33), .epoca = 2, .cantidad = 0x0102};
  const auto carga = a.a_carga();
  // All 48 bytes start as the reference's 0x33 and the two numbers then overwrite the first 16,
  // which leaves the reference in the last 32. The amount 0x0102 becomes 02 01, lowest byte first.
  std::vector<std::uint8_t> expected(48, 0x33);
  const std::uint8_t numbers[16] = {2, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01, 0, 0, 0, 0, 0, 0};
  std::copy(std::begin(numbers), std::end(numbers), expected.begin());
  EXPECT_EQ(std::vector<std::uint8_t>(carga.begin(), carga.end()), expected);
  EXPECT_EQ(Avance::de_carga(carga), a);
  // Only the exact length decodes: 47 bytes are refused here and 49 below.
  EXPECT_FALSE(Avance::de_carga(std::span(carga).first(47)));
  expected.push_back(0);
  EXPECT_FALSE(Avance::de_carga(expected));
}

TEST(CuentaSoberana, FreshSealAndDeterminism) {
  CuentaSoberana a = CuentaSoberana::nueva(filled(1), 3);
  const SelloEpoca fresh = a.sellar();
  EXPECT_EQ(fresh.longitud, 0u);
  EXPECT_EQ(fresh.gastado, 0u);
  EXPECT_EQ(fresh.epoca, 3u);
  // With no entries the head is the account's root rather than a zero digest, so even an unused
  // account's seal depends on its epoch and starting total.
  EXPECT_EQ(fresh.cabeza, raiz_cuenta(3, 0, Digest{}));
  EXPECT_TRUE(verificar_sello(fresh));

  EXPECT_EQ(CuentaSoberana::reanudar(filled(1), 3, 40).sellar().gastado, 40u);

  CuentaSoberana b = CuentaSoberana::nueva(filled(1), 3);
  // Both accounts get the same seed and the same steps, so the whole seals must match, signature
  // included. That holds only while signing draws no fresh randomness.
  for (CuentaSoberana* c : {&a, &b}) {
    ASSERT_TRUE(c->gastar(10).has_value());
    ASSERT_TRUE(c->gastar_por(filled(9), 5).has_value());
  }
  EXPECT_EQ(a.sellar(), b.sellar());
  EXPECT_EQ(a.gastado(), 15u);
  EXPECT_EQ(a.sellar().longitud, 2u);
  EXPECT_EQ(a.sellar().cabeza, a.escritor().log().entradas.back().hash());
  EXPECT_EQ(Avance::de_carga(a.escritor().log().entradas[1].datos)->referencia, filled(9));
}

TEST(CuentaSoberana, SpendingPastTheLargestTotalIsRefusedAndNothingIsSigned) {
  // Three units remain below the ceiling, so spending 2 leaves room for exactly 1.
  CuentaSoberana c = CuentaSoberana::reanudar(filled(2), 0, kMax - 3);
  ASSERT_TRUE(c.gastar(2).has_value());
  EXPECT_EQ(c.gastado(), kMax - 1);
  const SelloEpoca before = c.sellar();
  // Added without a check, kMax - 1 plus 10 would wrap to 8, and plus kMax would wrap to kMax - 2,
  // both below the current total. The error reports the unchanged total and the refused amount.
  EXPECT_EQ(c.gastar(10), tl::unexpected(DesbordeGasto{.gastado = kMax - 1, .cantidad = 10}));
  EXPECT_EQ(c.gastar_por(filled(3), kMax), tl::unexpected(DesbordeGasto{.gastado = kMax - 1, .cantidad = kMax}));
  // The account, its log and its seal are as before the refused spendings.
  EXPECT_EQ(c.gastado(), kMax - 1);
  EXPECT_EQ(c.escritor().log().entradas.size(), 1u);
  EXPECT_EQ(c.sellar(), before);
  // Up to the largest total exactly is fine, and the seal's total replays.
  ASSERT_TRUE(c.gastar(1).has_value());
  EXPECT_EQ(c.sellar().gastado, kMax);
  EXPECT_EQ(reconstruir_gasto(c.escritor().log(), 0, kMax - 3, Digest{}), kMax);
}

TEST(CuentaSoberana, ReplayRecomputesTheTotal) {
  const Digest link = filled(0x77);
  CuentaSoberana c = CuentaSoberana::reanudar_tras(filled(4), 6, 100, link);
  ASSERT_TRUE(c.gastar(1).has_value());
  ASSERT_TRUE(c.gastar(20).has_value());
  const LogFirmado& log = c.escritor().log();
  EXPECT_EQ(reconstruir_gasto(log, 6, 100, link), 121u);
  // An empty log has no entry to compare with the root, so the replay returns the starting total
  // as given.
  EXPECT_EQ(reconstruir_gasto(LogFirmado{}, 6, 100, link), 100u);

  // Anything else than the epoch's own root, epoch and payloads gives none.
  EXPECT_FALSE(reconstruir_gasto(log, 6, 100, Digest{}));
  // The starting total is part of the root, so claiming 99 instead of 100 breaks the chain at the
  // first entry instead of giving a total that is off by one.
  EXPECT_FALSE(reconstruir_gasto(log, 6, 99, link));
  EXPECT_FALSE(reconstruir_gasto(log, 7, 100, link));

  const Digest root = raiz_cuenta(6, 100, link);
  // This writer starts from the right root with the right key, so the chain and signatures hold
  // and only epoch 5 inside the payload can cause the refusal.
  Escritor other_epoch = Escritor::desde_vozudaz_con_raiz(filled(4), root);
  const auto foreign = Avance{.referencia = {}, .epoca = 5, .cantidad = 1}.a_carga();
  other_epoch.anexar({foreign.begin(), foreign.end()});
  EXPECT_FALSE(reconstruir_gasto(other_epoch.log(), 6, 100, link));

  Escritor short_payload = Escritor::desde_vozudaz_con_raiz(filled(4), root);
  const auto ok = Avance{.referencia = {}, .epoca = 6, .cantidad = 1}.a_carga();
  short_payload.anexar({ok.begin(), ok.end() - 1});
  EXPECT_FALSE(reconstruir_gasto(short_payload.log(), 6, 100, link));
}

// A signed seal of seed 1 with fields changed by `edit` before signing.
SelloEpoca firmado(const std::function<void(SelloEpoca&)>& edit) {
  Escritor key = Escritor::desde_vozudaz(filled(1));
  SelloEpoca s{.epoca = 4, .gastado = 50, .cabeza = filled(0xC0), .longitud = 10, .eslabon = filled(0xE0),
               .autor = key.log().autor, .firma = {}};
  edit(s);
  // Signing comes after `edit`, so the signature fits the changed fields and `cotejar_sello` gets
  // as far as the rule under test instead of stopping at FirmaRota.
  s.firma = key.firmar_mensaje(s.mensaje());
  return s;
}

TEST(CotejarSello, FirstMatchingRuleWins) {
  const SelloEpoca base = firmado([](SelloEpoca&) {});
  const ClavePublica autor = base.autor;
  const ClavePublica otro = Escritor::desde_vozudaz(filled(2)).log().autor;
  SelloEpoca roto = base;
  roto.firma[0] ^= 1;
  using namespace comparacion;

  struct Case {
    const char* name;
    SelloEpoca guardado, nuevo;
    ClavePublica esperado;
    ComparacionSello result;
  };
  // Several rows change a second field to keep an earlier rule quiet or to prove the order. The
  // shorter log spends 60 so that the total rule does not fire first, and the total of 49 loses
  // even though its epoch is 5. Retroceso holds the old and new value of whatever fell: total,
  // length or epoch. The link to the stored seal's hash is required only for the very next epoch,
  // so a jump from 4 to 6 passes with an empty one.
  const Case cases[] = {
      {"itself", base, base, autor, Progresa{}},
      {"other expected author", base, base, otro, AutorDistinto{}},
      // Authors are checked before signatures.
      {"other author and broken", base, [&] { auto s = roto; s.autor = otro; return s; }(), autor, AutorDistinto{}},
      {"stored signature broken", roto, base, autor, FirmaRota{}},
      {"new signature broken", base, roto, autor, FirmaRota{}},
      // A lower total is a step back even in a later epoch with a longer log.
      {"lower total", base, firmado([](SelloEpoca& s) { s.gastado = 49; s.epoca = 5; }), autor, Retroceso{50, 49}},
      {"same epoch shorter", base, firmado([](SelloEpoca& s) { s.longitud = 9; s.gastado = 60; }), autor,
       Retroceso{10, 9}},
      {"same epoch other link", base, firmado([](SelloEpoca& s) { s.longitud = 11; s.eslabon[0] = 0; }), autor,
       Equivocacion{}},
      {"same length other head", base, firmado([](SelloEpoca& s) { s.cabeza[0] = 0; }), autor, Equivocacion{}},
      {"same length same head more spent", base, firmado([](SelloEpoca& s) { s.gastado = 70; }), autor, Progresa{}},
      {"same epoch longer", base, firmado([](SelloEpoca& s) { s.longitud = 12; s.cabeza[0] = 0; }), autor,
       Progresa{}},
      {"earlier epoch", base, firmado([](SelloEpoca& s) { s.epoca = 3; }), autor, Retroceso{4, 3}},
      {"next epoch linked", base, firmado([&](SelloEpoca& s) { s.epoca = 5; s.longitud = 0; s.eslabon = base.hash(); }),
       autor, Progresa{}},
      {"next epoch unlinked", base, firmado([](SelloEpoca& s) { s.epoca = 5; s.longitud = 0; }), autor, EslabonRoto{}},
      {"two epochs ahead", base, firmado([](SelloEpoca& s) { s.epoca = 6; s.eslabon = {}; }), autor, Progresa{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cotejar_sello(c.guardado, c.nuevo, c.esperado), c.result) << c.name;
  }
}

TEST(SelloConcuerda, ChecksAuthorEpochTotalAndSignature) {
  const SelloEpoca s = firmado([](SelloEpoca&) {});
  EXPECT_TRUE(sello_concuerda(s, 4, 50, s.autor));
  EXPECT_FALSE(sello_concuerda(s, 5, 50, s.autor));
  EXPECT_FALSE(sello_concuerda(s, 4, 51, s.autor));
  EXPECT_FALSE(sello_concuerda(s, 4, 50, filled(3)));
  SelloEpoca bad = s;
  // The other fields still match, so only the signature check can turn this seal down.
  bad.firma[63] ^= 0x10;
  EXPECT_FALSE(sello_concuerda(bad, 4, 50, s.autor));
  EXPECT_FALSE(verificar_sello(bad));
}

TEST(ErrorPublicacion, Display) {
  EXPECT_EQ(publicacion::ErrorPublicacion{"sin red"}.mostrar(), "no se pudo publicar el sello: sin red");
}

}  // namespace
