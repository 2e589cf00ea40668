/*
 * Tests the signed log from digest to fork proof: what a digest covers, how seeds become keys, how
 * chains are checked and resumed, and when two histories count as a fork. Writers are built from
 * fixed seeds and roots, so equal inputs give equal logs that can be compared whole. The tampering
 * tests change one thing in a fresh copy of a valid log or proof and expect the check to fail. The
 * last test searches a writer's own bytes to see that its key is gone.
 */
#include "fork_proof/fork_proof.hpp"

#include "format/cable.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>

namespace {

using namespace fork_proof;

// Reads two hex digits per byte, so byte 1 comes from characters 2 and 3. The string needs 2 * N
// digits; a missing pair makes substr or stoi throw.
template <std::size_t N>
std::array<std::uint8_t, N> hex(const std::string& s) {
  std::array<std::uint8_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<std::uint8_t>(std::stoi(s.substr(2 * i, 2), nullptr, 16));
  return out;
}

Semilla seed(std::uint8_t fill) {
  Semilla s;
  s.fill(fill);
  return s;
}

Digest root(std::uint8_t fill) {
  Digest d;
  d.fill(fill);
  return d;
}

Escritor written(const Semilla& s, const Digest& r, const std::vector<std::vector<std::uint8_t>>& payloads) {
  Escritor w = Escritor::desde_vozudaz_con_raiz(s, r);
  for (const auto& p : payloads) w.anexar(p);
  return w;
}

TEST(Entrada, DigestCoversIndexPreviousAndPayloadOnly) {
  // Forty zero bytes are the 8 of index 0 and the 32 of the zero digest; the empty payload adds
  // none.
  EXPECT_EQ(EntradaFirmada::resumen(0, Digest{}, {}), format::cable::hash(std::vector<std::uint8_t>(40, 0)));

  std::vector<std::uint8_t> bytes = {0x2C, 0x01, 0, 0, 0, 0, 0, 0};  // 300, little-endian
  bytes.insert(bytes.end(), 32, 0xAB);
  bytes.push_back(0x03);
  // The signature is left at zero and the digest still matches, because it is not part of the
  // hashed bytes.
  const EntradaFirmada e{.indice = 300, .anterior = root(0xAB), .datos = {0x03}, .firma = {}};
  EXPECT_EQ(e.hash(), format::cable::hash(bytes));
  EXPECT_EQ(e.hash(), EntradaFirmada::resumen(300, root(0xAB), std::vector<std::uint8_t>{0x03}));
}

// RFC 8032, section 7.1, tests 1 and 3: the standard-seed writer uses the seed as the key.
TEST(Escritor, SignsAsRfc8032) {
  struct Vector {
    std::string secret, pub, message, signature;
  };
  const Vector vectors[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
       "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
      {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
       "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
       "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
  };
  for (const auto& v : vectors) {
    // The published keys match only if the seed is used unhashed, so the standard form is needed
    // here.
    auto w = Escritor::desde_vozudaz_estandar_con_raiz(hex<32>(v.secret), Digest{});
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->log().autor, hex<32>(v.pub));
    // Two digits make one byte: the first message is empty and the second, af82, is two bytes
    // long.
    std::vector<std::uint8_t> message(v.message.size() / 2);
    for (std::size_t i = 0; i < message.size(); ++i) message[i] = std::stoi(v.message.substr(2 * i, 2), nullptr, 16);
    EXPECT_EQ(w->firmar_mensaje(message), hex<64>(v.signature));

    // Entries carry the same deterministic signature over their digest.
    w->anexar({1, 2, 3});
    const EntradaFirmada& e = w->log().entradas[0];
    // An entry signs its digest, not its payload, so signing e.hash() again must give the same
    // bytes.
    EXPECT_EQ(e.firma, w->firmar_mensaje(e.hash()));
    EXPECT_TRUE(e.verificar_firma(hex<32>(v.pub)));
    EXPECT_EQ(crypto_sign_verify_detached(e.firma.data(), e.hash().data(), 32, hex<32>(v.pub).data()), 0);
  }
}

TEST(Escritor, SeedVariants) {
  // An all-zero seed is refused by the standard form; the hashed form has no such test.
  EXPECT_FALSE(Escritor::desde_vozudaz_estandar_con_raiz(Semilla{}, root(1)).has_value());

  const Semilla s = seed(7);
  auto standard = Escritor::desde_vozudaz_estandar_con_raiz(s, root(1));
  ASSERT_TRUE(standard.has_value());
  std::array<std::uint8_t, 32> pk{};
  std::array<std::uint8_t, 64> sk{};
  crypto_sign_seed_keypair(pk.data(), sk.data(), s.data());
  EXPECT_EQ(standard->log().autor, pk);

  const Escritor hashed = Escritor::desde_vozudaz_con_raiz(s, root(1));
  const Digest h = format::cable::hash(s);
  crypto_sign_seed_keypair(pk.data(), sk.data(), h.data());
  EXPECT_EQ(hashed.log().autor, pk);
  // One seed gives two authors, so a log from the standard form is refused by reanudar_desde,
  // which hashes the seed.
  EXPECT_NE(hashed.log().autor, standard->log().autor);
  EXPECT_EQ(Escritor::desde_vozudaz(s).log().autor, pk);
  EXPECT_EQ(Escritor::desde_vozudaz(s).raiz(), Digest{});
}

TEST(Escritor, AppendsAChainThatVerifiesFromItsRoot) {
  const Digest r = root(0x5A);
  Escritor w = Escritor::desde_vozudaz_con_raiz(seed(1), r);
  EXPECT_EQ(w.cabeza(), r);
  // The writer knows its root, but the log does not carry it and reports the zero digest while
  // empty.
  EXPECT_EQ(w.log().cabeza(), Digest{});
  EXPECT_TRUE(w.log().verificar_desde(r).has_value());
  EXPECT_TRUE(w.log().verificar().has_value());  // an empty log is valid for every root

  for (std::uint8_t m = 0; m < 5; ++m) w.anexar({m});
  const auto& es = w.log().entradas;
  ASSERT_EQ(es.size(), 5u);
  EXPECT_EQ(es[0].anterior, r);
  for (std::size_t i = 0; i < es.size(); ++i) {
    EXPECT_EQ(es[i].indice, i);
    if (i > 0) {
      EXPECT_EQ(es[i].anterior, es[i - 1].hash());
    }
  }
  EXPECT_EQ(w.cabeza(), es.back().hash());
  EXPECT_EQ(w.log().cabeza(), es.back().hash());
  EXPECT_TRUE(w.log().verificar_desde(r).has_value());
  // verificar() starts from the zero digest while entry 0 names r, so the link check fails at the
  // first entry.
  ASSERT_FALSE(w.log().verificar().has_value());
  EXPECT_EQ(w.log().verificar().error(), ErrorVerificacion::CadenaRota);

  // Deterministic: the same seed, root and payloads give the same bytes.
  EXPECT_EQ(written(seed(1), r, {{0}, {1}, {2}, {3}, {4}}).log(), w.log());
}

// Each kind of tampering, at entry 2 of 4, is caught with its own error.
TEST(LogFirmado, TamperingIsCaughtWithTheRightError) {
  // Entry 2 has a neighbour on each side and a two-byte payload, so the edits can touch its order,
  // its link and its second byte.
  const Escritor w = written(seed(3), Digest{}, {{10}, {11}, {12, 13}, {14}});
  struct Case {
    const char* name;
    std::function<void(LogFirmado&)> tamper;
    ErrorVerificacion expected;
  };
  // The expected error follows the order of checks at each entry: index, link, signature. Swap and
  // drop both leave index 2 at position 1. A changed payload keeps its index and link, so the
  // signature of entry 2 fails before the link of entry 3 is reached. Another author already fails
  // at entry 0.
  const std::vector<Case> cases = {
      {"indice", [](LogFirmado& l) { l.entradas[2].indice = 7; }, ErrorVerificacion::IndiceInesperado},
      {"swap", [](LogFirmado& l) { std::swap(l.entradas[1], l.entradas[2]); }, ErrorVerificacion::IndiceInesperado},
      {"drop", [](LogFirmado& l) { l.entradas.erase(l.entradas.begin() + 1); }, ErrorVerificacion::IndiceInesperado},
      {"anterior", [](LogFirmado& l) { l.entradas[2].anterior[0] ^= 1; }, ErrorVerificacion::CadenaRota},
      {"datos byte", [](LogFirmado& l) { l.entradas[2].datos[1] ^= 1; }, ErrorVerificacion::FirmaInvalida},
      {"datos longer", [](LogFirmado& l) { l.entradas[2].datos.push_back(0); }, ErrorVerificacion::FirmaInvalida},
      {"firma", [](LogFirmado& l) { l.entradas[2].firma[40] ^= 1; }, ErrorVerificacion::FirmaInvalida},
      // S >= L: not a well-formed signature.
      {"firma not canonical", [](LogFirmado& l) { std::fill(l.entradas[2].firma.begin() + 32, l.entradas[2].firma.end(), 0xFF); },
       ErrorVerificacion::FirmaInvalida},
      {"autor other key", [](LogFirmado& l) { l.autor = Escritor::desde_vozudaz(seed(4)).log().autor; },
       ErrorVerificacion::FirmaInvalida},
      // Not a usable public key (a point of small order).
      {"autor zero", [](LogFirmado& l) { l.autor = ClavePublica{}; }, ErrorVerificacion::FirmaInvalida},
  };
  ASSERT_TRUE(w.log().verificar().has_value());
  for (const auto& c : cases) {
    LogFirmado l = w.log();
    c.tamper(l);
    auto r = l.verificar();
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error(), c.expected) << c.name << ": " << r.error();
  }

  // A changed payload leaves earlier entries intact: the prefix before it still verifies.
  LogFirmado l = w.log();
  l.entradas[2].datos[0] ^= 1;
  EXPECT_FALSE(l.entradas[2].verificar_firma(l.autor));
  // Entries 0 and 1 do not depend on anything after them.
  l.entradas.resize(2);
  EXPECT_TRUE(l.verificar().has_value());
}

TEST(Escritor, ResumesOnlyItsOwnVerifiedLog) {
  const Digest r = root(9);
  const Escritor w = written(seed(5), r, {{1}, {2}});

  auto resumed = Escritor::reanudar_desde(seed(5), w.log(), r);
  ASSERT_TRUE(resumed.has_value());
  resumed->anexar({3});
  // Signing is deterministic, so a resumed log must equal one written in a single run.
  EXPECT_EQ(resumed->log(), written(seed(5), r, {{1}, {2}, {3}}).log());

  // Another seed gives another author; the two calls after it use the wrong root, which breaks the
  // link of entry 0.
  EXPECT_FALSE(Escritor::reanudar_desde(seed(6), w.log(), r).has_value());
  EXPECT_FALSE(Escritor::reanudar_desde(seed(5), w.log(), Digest{}).has_value());
  EXPECT_FALSE(Escritor::reanudar(seed(5), w.log()).has_value());
  LogFirmado broken = w.log();
  broken.entradas[1].datos[0] = 9;
  EXPECT_FALSE(Escritor::reanudar_desde(seed(5), broken, r).has_value());

  const Escritor zero_root = written(seed(5), Digest{}, {{1}});
  auto again = Escritor::reanudar(seed(5), zero_root.log());
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->cabeza(), zero_root.cabeza());
}

TEST(Fork, DetectsDivergenceAndTheProofVerifies) {
  const Escritor a = written(seed(8), Digest{}, {{1}, {2}, {3}, {4}});
  // Both logs share entries 0 and 1. They part at index 2, with payloads 3 and 33, and the extra
  // entry 3 of the first lies past the common length.
  const Escritor b = written(seed(8), Digest{}, {{1}, {2}, {33}});

  auto proof = detectar_fork(a.log(), b.log());
  ASSERT_TRUE(proof.has_value());
  EXPECT_EQ(proof->autor, a.log().autor);
  EXPECT_EQ(proof->indice, 2u);
  EXPECT_EQ(proof->anterior, a.log().entradas[1].hash());
  EXPECT_EQ(proof->primera, a.log().entradas[2]);
  EXPECT_EQ(proof->segunda, b.log().entradas[2]);
  EXPECT_TRUE(proof->verificar());

  struct Case {
    const char* name;
    std::function<void(ForkProof&)> tamper;
  };
  // Equal entries and mismatched fields are refused before any signature is checked. A changed
  // author, signature or payload passes those tests and fails in the signature step.
  const std::vector<Case> cases = {
      {"equal entries", [](ForkProof& p) { p.segunda = p.primera; }},
      {"indice", [](ForkProof& p) { p.indice = 3; }},
      {"primera indice", [](ForkProof& p) { p.primera.indice = 3; }},
      {"anterior", [](ForkProof& p) { p.anterior[0] ^= 1; }},
      {"segunda anterior", [](ForkProof& p) { p.segunda.anterior[0] ^= 1; }},
      {"autor", [](ForkProof& p) { p.autor = Escritor::desde_vozudaz(seed(2)).log().autor; }},
      {"primera firma", [](ForkProof& p) { p.primera.firma[0] ^= 1; }},
      {"segunda firma", [](ForkProof& p) { p.segunda.firma[0] ^= 1; }},
      {"segunda datos", [](ForkProof& p) { p.segunda.datos[0] ^= 1; }},
  };
  for (const auto& c : cases) {
    ForkProof p = *proof;
    c.tamper(p);
    EXPECT_FALSE(p.verificar()) << c.name;
  }
}

TEST(Fork, NoProofWithoutAForkBySameAuthorFromSameDigest) {
  const Escritor a = written(seed(8), Digest{}, {{1}, {2}});
  EXPECT_FALSE(detectar_fork(a.log(), a.log()).has_value());
  EXPECT_FALSE(detectar_fork(a.log(), written(seed(8), Digest{}, {{1}, {2}, {3}}).log()).has_value());  // prefix
  EXPECT_FALSE(detectar_fork(a.log(), written(seed(9), Digest{}, {{7}, {7}}).log()).has_value());     // authors
  // The other root shows at entry 0, where the previous digests differ although the payloads are
  // the same.
  EXPECT_FALSE(detectar_fork(a.log(), written(seed(8), root(1), {{1}, {2}}).log()).has_value());      // roots
  EXPECT_FALSE(detectar_fork(a.log(), LogFirmado{.entradas = {}, .autor = a.log().autor}).has_value());
}

TEST(Escritor, KeyIsWipedOnMoveAndDestruction) {
  const Semilla s = seed(0x6B);
  const std::array<std::uint8_t, 1> message = {0x42};

  // A moved-from writer signs with an all-zero secret key.
  auto w = Escritor::desde_vozudaz_estandar_con_raiz(s, Digest{});
  ASSERT_TRUE(w.has_value());
  const Firma before = w->firmar_mensaje(message);
  Escritor taken = std::move(*w);
  EXPECT_EQ(taken.firmar_mensaje(message), before);
  std::array<std::uint8_t, 64> zero_key{};
  Firma zero_signature{};
  // Signing with 64 zero bytes shows what the wiped key must produce.
  crypto_sign_detached(zero_signature.data(), nullptr, message.data(), message.size(), zero_key.data());
  EXPECT_EQ(w->firmar_mensaje(message), zero_signature);

  // This writer starts with a key of its own, so the test also covers replacing one.
  Escritor assigned = Escritor::desde_vozudaz(seed(1));
  assigned = std::move(taken);
  EXPECT_EQ(assigned.firmar_mensaje(message), before);
  EXPECT_EQ(taken.firmar_mensaje(message), zero_signature);

  // After destruction the seed's bytes are gone from the writer's storage.
  alignas(Escritor) unsigned char storage[sizeof(Escritor)];
  // A libsodium secret key begins with the seed itself, so searching the object's bytes for s
  // finds a live key. That works only because this key came from the unhashed form.
  auto contains_seed = [&] {
    return std::search(storage, storage + sizeof storage, s.begin(), s.end()) != storage + sizeof storage;
  };
  auto* placed = new (storage) Escritor(std::move(assigned));
  // Confirms that the search can find the seed; without this the last check would pass even if the
  // key had never been there.
  EXPECT_TRUE(contains_seed());
  // Placement new leaves destruction to the test, and the storage outlives the object so it can
  // still be searched.
  placed->~Escritor();
  EXPECT_FALSE(contains_seed());
}

}  // namespace
