/*
 * Exercises the text and byte forms of a challenge-response login: a server's challenge with realm
 * and nonce, and a client's signed answer to it. Both directions of each header are checked, so
 * what cabecera writes must be what de_cabecera reads back. The signed bytes are pinned separately
 * through mensaje, since a change there would invalidate signatures even while the headers still
 * parse. The signing tests share one fixed key from clave, so a failing run repeats exactly.
 */
#include "veska_core/desafio.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "test_util.hpp"

namespace {

using namespace veska_core;
using namespace veska_core::desafio;

// The seed is a constant instead of random bytes, which gives the same key, and with Ed25519 the
// same signatures, on each run.
identity::Keypair clave() {
  std::array<std::uint8_t, 32> s{};
  s.fill(0x42);
  return identity::Keypair::from_seed(std::span<const std::uint8_t, 32>(s));
}

TEST(Desafio, ChallengeHeaderRoundTripsAndDropsQuotes) {
  Desafio d{"mi reino", "n0nce"};
  // The assertion must stop the test here on failure, because the next statement dereferences the
  // optional header.
  ASSERT_EQ(d.cabecera(), "Veska realm=\"mi reino\", nonce=\"n0nce\"");
  EXPECT_EQ(Desafio::de_cabecera(*d.cabecera()), d);
  Desafio q{"re\"al\"m", "abc"};
  EXPECT_EQ(q.cabecera(), "Veska realm=\"realm\", nonce=\"abc\"");
}

TEST(Desafio, WriterRefusesValuesTheParserCouldNotReadBack) {
  // A comma would end the value early, and control characters such as CR, LF or tab are refused in
  // either field. The last three nonces are empty, or become empty once their quotes are dropped,
  // and the parser accepts no challenge without a nonce.
  const Desafio refused[] = {{"a,b", "n"}, {"r", "n,1"}, {"r\r\n", "n"}, {"r", "n\x01"}, {"r", "\t"},
                             {"r", ""},  {"r", "\"\""}, {"r", "\""}};
  for (const auto& d : refused) EXPECT_FALSE(d.cabecera().has_value()) << d.realm << "|" << d.nonce;
}

// Whatever the writer emits, the parser reads back as the same realm and nonce less their
// quotes, over random texts built from the characters the grammar gives a meaning to.
TEST(Desafio, EveryWrittenChallengeParsesBack) {
  // The pieces mix plain letters with separators, quotes, control characters, two-byte UTF-8
  // sequences (a no-break space and a letter) and text that looks like a parameter name, so a
  // value can imitate the header's own syntax.
  const std::string_view pieces[] = {"a", "Z", "0", " ", "\"", "=", ",", "\t", "\x01", "\xC2\xA0", "\xC3\xB1", "realm=", "nonce="};
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    std::mt19937 rng(seed);
    auto text = [&] {
      std::string t;
      // The count is drawn once, giving zero to four pieces, so empty texts occur too.
      for (std::size_t n = rng() % 5; n > 0; --n) t += pieces[rng() % std::size(pieces)];
      return t;
    };
    // Braced initialisation evaluates left to right, so the realm takes its random draws before
    // the nonce and a printed seed reproduces the same pair.
    const Desafio d{text(), text()};
    const auto header = d.cabecera();
    // Refusal is a legitimate outcome here; only headers that were really written have to parse
    // back.
    if (!header) continue;
    auto unquoted = [](std::string t) {
      t.erase(std::remove(t.begin(), t.end(), '"'), t.end());
      return t;
    };
    EXPECT_EQ(Desafio::de_cabecera(*header), (Desafio{unquoted(d.realm), unquoted(d.nonce)}))
        << "seed " << seed << ": " << *header;
  }
}

TEST(Desafio, ParsingRules) {
  struct Case {
    const char* header;
    std::optional<Desafio> expected;
  };
  // Scheme and parameter names ignore case, spaces around names, equals signs and commas are
  // dropped, and the first of two nonces wins. A missing realm reads as empty, but a missing nonce
  // fails the whole parse. Only the outer pair of quotes is removed: realm="a"b" yields a"b, while
  // a nonce that still holds a quote is rejected.
  const Case cases[] = {
      {"VESKA realm=\"r\", nonce=\"n\"", Desafio{"r", "n"}},
      {"veska nonce=n", Desafio{"", "n"}},
      {"  Veska  NONCE = \"n\" , Realm= r  ", Desafio{"r", "n"}},
      {"Veska nonce=first, nonce=second", Desafio{"", "first"}},
      {"Veska\u00a0nonce=n", Desafio{"", "n"}},  // any White_Space separates the scheme
      {"Veskas nonce=n", std::nullopt},
      {"Veska", std::nullopt},
      {"", std::nullopt},
      {"Veska realm=r", std::nullopt},
      {"Veska nonce=\"\"\"\"", std::nullopt},
      {"Veska nonce=a\"b", std::nullopt},
      {"Veska realm=\"a\"b\", nonce=n", Desafio{"a\"b", "n"}},
      {"Veska garbage, nonce=n", Desafio{"", "n"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Desafio::de_cabecera(c.header), c.expected) << c.header;
}

TEST(Desafio, MessageLayout) {
  identity::PublicKey k{};
  k.fill(0xAA);
  auto m = mensaje("", "", k);
  // With both texts empty, the 16-byte tag, one zero byte, two 0x1E separators and the 32-byte key
  // add up to 51. Two bytes of realm and three of nonce then make 56.
  ASSERT_EQ(m.size(), 51u);
  EXPECT_EQ(std::string(m.begin(), m.begin() + 16), "veska-desafio-v1");
  EXPECT_EQ(m[16], 0x00);
  EXPECT_EQ(m[17], 0x1E);
  EXPECT_EQ(m[18], 0x1E);
  EXPECT_EQ(m[19], 0xAA);
  EXPECT_EQ(mensaje("ab", "cde", k).size(), 56u);
}

TEST(Desafio, ResponseSignsParsesAndVerifies) {
  auto k = clave();
  auto r = Respuesta::firmar(k, "reino", "n1");
  ASSERT_TRUE(r);
  auto header = r->cabecera();
  // The 32-byte key takes 64 hex digits and the 64-byte signature takes 128.
  EXPECT_EQ(header.size(), std::string("Veska cara=\"\", sig=\"\"").size() + 64 + 128);
  auto parsed = Respuesta::de_cabecera(header);
  ASSERT_EQ(parsed, r);
  EXPECT_TRUE(parsed->verificar("reino", "n1"));
  // The header carries neither realm nor nonce, so the verifier supplies its own and a signature
  // made for n1 fails against n2.
  auto other = parsed->verificar("reino", "n2");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), VeskaError::InvalidSignature);
  EXPECT_FALSE(parsed->verificar("otro", "n1"));
}

TEST(Desafio, SeparatorInRealmOrNonceIsRefused) {
  auto k = clave();
  // Without the refusal, ("a\x1E" "b", "c") and ("a", "b\x1E" "c") would sign the same bytes.
  EXPECT_FALSE(Respuesta::firmar(k, "a\x1E" "b", "c"));
  EXPECT_FALSE(Respuesta::firmar(k, "a", "b\x1E" "c"));
  auto r = Respuesta::firmar(k, "a", "bc");
  ASSERT_TRUE(r);
  // Verification must fail as well when the realm it is given contains the separator.
  EXPECT_FALSE(r->verificar("a\x1E", "bc"));
}

TEST(Desafio, MalformedResponsesAreRejected) {
  auto r = Respuesta::firmar(clave(), "r", "n").value();
  std::string cara = hex(r.cara), sig = hex(r.sig);
  // In order: a key one digit short, a signature one byte short, non-hex digits at the right
  // length, a two-byte UTF-8 letter that also keeps the length at 64 bytes, a missing key and a
  // foreign scheme.
  const std::string bad[] = {
      "Veska cara=\"" + cara.substr(1) + "\", sig=\"" + sig + "\"",
      "Veska cara=\"" + cara + "\", sig=\"" + sig.substr(2) + "\"",
      "Veska cara=\"" + cara.substr(0, 62) + "zz\", sig=\"" + sig + "\"",
      "Veska cara=\"" + cara.substr(0, 62) + "\u00e9\", sig=\"" + sig + "\"",
      "Veska sig=\"" + sig + "\"",
      "Bearer cara=\"" + cara + "\", sig=\"" + sig + "\"",
  };
  for (const auto& h : bad) EXPECT_FALSE(Respuesta::de_cabecera(h)) << h;
  // Parameter order, letter case, surrounding spaces and missing quotes make no difference to a
  // response.
  EXPECT_TRUE(Respuesta::de_cabecera("veska SIG=" + sig + " , CARA = " + cara));
}

// Output is lower case, while input may mix cases. An odd digit count or a non-hex character
// yields no value instead of a partial result.
TEST(Desafio, Hex) {
  EXPECT_EQ(hex(from_hex("00ff10")), "00ff10");
  EXPECT_EQ(de_hex("00FFa0"), (std::vector<std::uint8_t>{0x00, 0xff, 0xa0}));
  EXPECT_FALSE(de_hex("abc"));
  EXPECT_FALSE(de_hex("0g"));
}

}  // namespace
