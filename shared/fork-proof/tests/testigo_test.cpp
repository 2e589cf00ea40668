/*
 * Tests the witness, which remembers one log and one seal per author and judges each new arrival
 * against them. Logs that extend the stored one replace it, while forks and invalid logs leave it
 * as it was, and seals follow a similar path with verdicts of their own. The verdicts depend on
 * the order of the calls, so the steps inside a test cannot be rearranged freely. The last two
 * tests cover the shortcut that skips verifying entries already stored, first with a planted log
 * and then with random changes compared to full verification.
 */
#include "fork_proof/monotonico.hpp"
#include "fork_proof/testigo.hpp"

#include "helpers.hpp"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace fork_proof;
using namespace fork_proof::testigo;
using fork_proof::test::filled;
using fork_proof::test::log_de;

TEST(Testigo, LogVerdicts) {
  Testigo t;
  const LogFirmado three = log_de(1, 3);
  const LogFirmado five = log_de(1, 5);

  EXPECT_TRUE(std::holds_alternative<veredicto::Nuevo>(t.observar_log(three)));
  EXPECT_TRUE(std::holds_alternative<veredicto::SinNovedad>(t.observar_log(three)));
  auto extended = t.observar_log(five);
  ASSERT_TRUE(std::holds_alternative<veredicto::Extendido>(extended));
  EXPECT_EQ(std::get<veredicto::Extendido>(extended).nuevas, 2u);
  // A shorter log that is a prefix of the stored one brings nothing new and must not cut the
  // stored log back to three entries.
  EXPECT_TRUE(std::holds_alternative<veredicto::SinNovedad>(t.observar_log(three)));
  EXPECT_EQ(*t.log(five.autor), five);
  EXPECT_EQ(t.log(filled(0)), nullptr);
}

TEST(Testigo, ForkLeavesTheStoredLog) {
  Testigo t;
  const LogFirmado stored = log_de(1, 5);
  // Same author, entries 0-2 equal, entry 3 different.
  Escritor w = Escritor::desde_vozudaz(filled(1));
  // Entry 3 carries 9 where the stored log carries 3. With six entries this log is also longer
  // than the stored five, so the test shows that length alone does not make an extension.
  for (std::uint8_t p : {0, 1, 2, 9, 10, 11}) w.anexar({p});
  ASSERT_TRUE(std::holds_alternative<veredicto::Nuevo>(t.observar_log(stored)));

  auto v = t.observar_log(w.log());
  ASSERT_TRUE(std::holds_alternative<veredicto::Fork>(v));
  const ForkProof& proof = *std::get<veredicto::Fork>(v).prueba;
  // The proof names the first position where the logs differ, not the last or the end of the
  // shorter log.
  EXPECT_EQ(proof.indice, 3u);
  EXPECT_EQ(proof.primera, stored.entradas[3]);
  EXPECT_EQ(proof.segunda, w.log().entradas[3]);
  EXPECT_TRUE(proof.verificar());
  EXPECT_EQ(*t.log(stored.autor), stored);
}

TEST(Testigo, InvalidLogsAreNotStored) {
  Testigo t;
  LogFirmado bad_index = log_de(1, 3);
  // The entry at position 1 claims index 7, and the verdict must pass on that specific reason.
  bad_index.entradas[1].indice = 7;
  auto v = t.observar_log(bad_index);
  ASSERT_TRUE(std::holds_alternative<veredicto::Invalido>(v));
  EXPECT_EQ(std::get<veredicto::Invalido>(v).razon, ErrorVerificacion::IndiceInesperado);

  // A log over another root never verifies from the zero root.
  Escritor rooted = Escritor::desde_vozudaz_con_raiz(filled(1), filled(5));
  rooted.anexar({1});
  v = t.observar_log(rooted.log());
  ASSERT_TRUE(std::holds_alternative<veredicto::Invalido>(v));
  EXPECT_EQ(std::get<veredicto::Invalido>(v).razon, ErrorVerificacion::CadenaRota);
  EXPECT_TRUE(t.logs.empty());
}

TEST(Testigo, SealVerdicts) {
  using namespace veredicto_sello;
  Testigo t;
  monotonico::CuentaSoberana c = monotonico::CuentaSoberana::nueva(filled(3), 0);
  ASSERT_TRUE(c.gastar(5).has_value());
  const SelloEpoca first = c.sellar();
  // The totals build on each other: the first epoch ends at 5, this one starts there and ends at 5
  // + 7 = 12, and the third starts at 20. Only this account is linked to the seal before it.
  monotonico::CuentaSoberana next = monotonico::CuentaSoberana::reanudar_tras(filled(3), 1, 5, first.hash());
  ASSERT_TRUE(next.gastar(7).has_value());
  const SelloEpoca second = next.sellar();
  monotonico::CuentaSoberana unlinked = monotonico::CuentaSoberana::reanudar(filled(3), 2, 20);
  const SelloEpoca third = unlinked.sellar();
  SelloEpoca broken = second;
  broken.firma[1] ^= 1;

  EXPECT_EQ(t.observar_sello(first), VeredictoSello{Primero{}});
  EXPECT_EQ(t.observar_sello(first), VeredictoSello{Repetido{}});
  // The broken seal must not be stored. The next line confirms it, as the advance of 7 is counted
  // from the first seal's 5.
  EXPECT_EQ(t.observar_sello(broken), VeredictoSello{Invalido{}});
  EXPECT_EQ(t.observar_sello(second), VeredictoSello{Avanza{7}});
  EXPECT_EQ(*t.sello(first.autor), second);
  EXPECT_EQ(t.observar_sello(first), (VeredictoSello{Retrocede{12, 5}}));
  // The advance is 20 - 12 = 8. The missing link changes the verdict but does not stop the seal
  // from being stored, as the next line shows.
  EXPECT_EQ(t.observar_sello(third), VeredictoSello{AvanzaSinEslabon{8}});
  EXPECT_EQ(*t.sello(first.autor), third);

  // Same epoch, same length, another head.
  monotonico::CuentaSoberana fork = monotonico::CuentaSoberana::reanudar(filled(3), 2, 20);
  // A spending of 0 adds an entry without raising the total, so this seal and the one from `fork2`
  // agree in epoch, total and length. Only the reference in the payload differs, and with it the
  // head.
  ASSERT_TRUE(fork.gastar(0).has_value());
  monotonico::CuentaSoberana fork2 = monotonico::CuentaSoberana::reanudar(filled(3), 2, 20);
  ASSERT_TRUE(fork2.gastar_por(filled(1), 0).has_value());
  EXPECT_EQ(t.observar_sello(fork.sellar()), VeredictoSello{Avanza{0}});
  EXPECT_EQ(t.observar_sello(fork2.sellar()), VeredictoSello{Contradice{}});
  EXPECT_EQ(t.sello(filled(0)), nullptr);
}

TEST(Testigo, VeredictoSelloEncoding) {
  using namespace veredicto_sello;
  // Each verdict is its variant index followed by its numbers as varints. For 300 that gives 0xAC,
  // which is 44 with the continuation bit, and 0x02 for 2 * 128.
  const std::pair<VeredictoSello, std::vector<std::uint8_t>> cases[] = {
      {Primero{}, {0}},       {Repetido{}, {1}},      {Avanza{300}, {2, 0xAC, 0x02}},
      {Retrocede{5, 4}, {3, 5, 4}}, {Contradice{}, {4}}, {Invalido{}, {5}},
      {AvanzaSinEslabon{1}, {6, 1}},
  };
  for (const auto& [v, bytes] : cases) {
    EXPECT_EQ(format::encode(v).value(), bytes);
    EXPECT_EQ(format::decode<VeredictoSello>(bytes).value(), v);
  }
  EXPECT_FALSE(format::decode<VeredictoSello>(std::vector<std::uint8_t>{7}));
}

TEST(Testigo, CheckpointsAndComparisons) {
  Testigo t;
  const LogFirmado empty = log_de(2, 0);
  const LogFirmado log = log_de(1, 3);
  ASSERT_TRUE(std::holds_alternative<veredicto::Nuevo>(t.observar_log(log)));
  ASSERT_TRUE(std::holds_alternative<veredicto::Nuevo>(t.observar_log(empty)));

  EXPECT_EQ(t.checkpoint(log.autor), (Checkpoint{log.autor, 3, log.cabeza()}));
  EXPECT_EQ(t.checkpoint(empty.autor), (Checkpoint{empty.autor, 0, Digest{}}));
  EXPECT_FALSE(t.checkpoint(filled(7)));

  struct Case {
    Checkpoint cp;
    Cotejo result;
  };
  // A checkpoint of length n is compared with the hash of entry n - 1, and one of length 0 with
  // the zero digest. So length 2 with the hash of entry 0 differs, while length 4 against three
  // stored entries is only ahead, whatever its head.
  const Case cases[] = {
      {{filled(7), 0, {}}, Cotejo::Desconocido},
      {{log.autor, 0, {}}, Cotejo::Coincide},
      {{log.autor, 0, filled(1)}, Cotejo::Difiere},
      {{log.autor, 1, log.entradas[0].hash()}, Cotejo::Coincide},
      {{log.autor, 2, log.entradas[0].hash()}, Cotejo::Difiere},
      {{log.autor, 3, log.cabeza()}, Cotejo::Coincide},
      {{log.autor, 4, log.cabeza()}, Cotejo::Adelantado},
      {{empty.autor, 1, {}}, Cotejo::Adelantado},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(t.cotejar(cases[i].cp), cases[i].result) << "case " << i;
  }
}

}  // namespace

namespace prefix {

using namespace fork_proof;
using namespace fork_proof::testigo;
using fork_proof::test::filled;
using fork_proof::test::log_de;

// The witness trusts what it stored: entries equal to the stored log's are not checked again.
// A log planted by hand with a broken signature shows it, as only a second check would catch it.
TEST(Testigo, EntriesEqualToTheStoredLogAreNotVerifiedAgain) {
  LogFirmado planted = log_de(1, 4);
  planted.entradas[1].firma[0] ^= 1;
  Testigo t;
  // Written straight into the map, because `observar_log` would refuse this log and never store
  // it.
  t.logs.emplace(planted.autor, planted);
  LogFirmado shorter = planted;
  shorter.entradas.resize(3);
  EXPECT_TRUE(std::holds_alternative<veredicto::SinNovedad>(t.observar_log(planted)));
  EXPECT_TRUE(std::holds_alternative<veredicto::SinNovedad>(t.observar_log(shorter)));

  // The entries after the stored ones are verified as always.
  LogFirmado longer = log_de(1, 6);
  // Copying the damaged entry makes the first four entries equal to the stored ones, so only
  // entries 4 and 5 are left to verify.
  longer.entradas[1] = planted.entradas[1];
  auto v = t.observar_log(longer);
  ASSERT_TRUE(std::holds_alternative<veredicto::Extendido>(v));
  EXPECT_EQ(std::get<veredicto::Extendido>(v).nuevas, 2u);
  longer.entradas[5].firma[0] ^= 1;
  // A witness with nothing stored has no prefix to skip, so it verifies from the first entry.
  v = Testigo{}.observar_log(longer);
  ASSERT_TRUE(std::holds_alternative<veredicto::Invalido>(v));
}

// Against the plain check of the whole log: a witness holding a log judges a changed copy of it
// invalid exactly when the copy fails verification from the root, for the same reason.
TEST(Testigo, ShortcutOverTheStoredPrefixAgreesWithFullVerification) {
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    // Each round has its own generator, so a failing seed can be run again alone.
    std::mt19937 rng(seed);
    // Gives an index from 0 to n - 1, so n must be at least 1. With 0 the upper bound would wrap
    // around, which is why empty copies skip the change below.
    auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    const std::size_t stored_len = pick(6);
    Testigo t;
    ASSERT_TRUE(std::holds_alternative<veredicto::Nuevo>(t.observar_log(log_de(3, stored_len))));
    LogFirmado copy = log_de(3, stored_len + pick(4));
    if (!copy.entradas.empty()) {
      // The copy is 0 to 3 entries longer than the stored log, so the change can land inside the
      // shared prefix or in the new tail, and both sides of the shortcut get tested.
      EntradaFirmada& e = copy.entradas[pick(copy.entradas.size())];
      // The changes are made without signing again, so a damaged copy has to come out as invalid
      // and not as a fork.
      switch (pick(5)) {
        case 0: e.firma[pick(64)] ^= 1; break;
        case 1: e.datos.push_back(7); break;
        case 2: e.indice += 1; break;
        case 3: e.anterior[pick(32)] ^= 1; break;
        default: break;  // unchanged
      }
    }
    const auto full = copy.verificar();
    // The verdict needs a name of its own because `invalid` points into it and is read further
    // down.
    const Veredicto v = t.observar_log(copy);
    const auto* invalid = std::get_if<veredicto::Invalido>(&v);
    // Compares both directions: the shortcut may neither accept a copy that full verification
    // refuses nor refuse one that it accepts.
    ASSERT_EQ(invalid != nullptr, !full.has_value()) << "seed " << seed;
    if (invalid) {
      EXPECT_EQ(invalid->razon, full.error()) << "seed " << seed;
    }
  }
}

}  // namespace prefix
