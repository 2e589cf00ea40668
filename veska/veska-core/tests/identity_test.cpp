/*
 * Checks Ed25519 keys, identities, multi-signatures and their stored records against published
 * vectors and hand-made failures. Keys are built from fixed seeds, sign a short message, and the
 * result is then altered in one place so that a single rule decides the outcome. The
 * multi-signature tests build on the identity rules, because a signature counts only when its
 * signer is the identity of the key it verifies under. The record tests at the end encode such
 * values and decode them again, and check that a failed decode names the type.
 */
#include "veska_core/identity.hpp"
#include "veska_core/multisig.hpp"

#include <gtest/gtest.h>

#include <array>
#include <span>

#include "test_util.hpp"

namespace {

using namespace veska_core;
using namespace veska_core::identity;
using namespace veska_core::multisig;

// The fields are hex strings: a 32-byte seed and public key, a message of varying length and a
// 64-byte signature.
struct Rfc8032Vector {
  const char* seed;
  const char* public_key;
  const char* message;
  const char* signature;
};

const Rfc8032Vector kVectors[] = {
    {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
    {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
};

TEST(Identity, Rfc8032VectorsSignAndVerify) {
  for (const auto& v : kVectors) {
    auto seed = arr<32>(v.seed);
    auto kp = Keypair::from_seed(std::span<const std::uint8_t, 32>(seed));
    EXPECT_EQ(kp.public_key(), arr<32>(v.public_key));
    auto msg = from_hex(v.message);
    auto sig = kp.sign(msg);
    // Ed25519 signing is deterministic, so the signature can be compared byte for byte instead of
    // only being verified.
    EXPECT_EQ(sig, arr<64>(v.signature));
    EXPECT_TRUE(verify_signature(kp.public_key(), msg, sig));
  }
}

TEST(Identity, ShortDisplayAndOrder) {
  IdentityId id{};
  for (std::uint8_t i = 0; i < 32; ++i) id.bytes[i] = i;
  // The short form shows the first six bytes as twelve hex digits followed by an ellipsis; the
  // full form has two digits for each of the 32 bytes.
  EXPECT_EQ(id.corto(), "000102030405\u2026");
  EXPECT_EQ(id.hex().size(), 64u);
  IdentityId bigger = id;
  // Identities differ here only in their first byte, 0 against 1, and the one with the smaller
  // byte sorts first.
  bigger.bytes[0] = 1;
  EXPECT_LT(id, bigger);
}

TEST(Identity, VerificationErrorsAreDistinguished) {
  auto seed = arr<32>(kVectors[0].seed);
  auto kp = Keypair::from_seed(std::span<const std::uint8_t, 32>(seed));
  auto sig = kp.sign(bytes_of("hola"));
  // y = 2 has no x on the curve: not a point at all.
  PublicKey not_a_point{};
  // Ed25519 encodes y in little-endian order, so setting the first byte to 2 gives y = 2.
  not_a_point[0] = 2;
  // The signature is a real one, so the error must come from the key: a key that cannot be decoded
  // is reported apart from a signature that does not match.
  auto bad_key = verify_signature(not_a_point, bytes_of("hola"), sig);
  ASSERT_FALSE(bad_key);
  EXPECT_EQ(bad_key.error(), VeskaError::InvalidPublicKey);
  auto wrong_msg = verify_signature(kp.public_key(), bytes_of("adios"), sig);
  ASSERT_FALSE(wrong_msg);
  EXPECT_EQ(wrong_msg.error(), VeskaError::InvalidSignature);
  EXPECT_EQ(mensaje(VeskaError::InvalidSignature), "firma inválida: no corresponde al mensaje y la clave");
}

TEST(Identity, MovedFromKeypairIsWiped) {
  auto seed = arr<32>(kVectors[0].seed);
  auto a = Keypair::from_seed(std::span<const std::uint8_t, 32>(seed));
  // The move must leave a unable to sign for this identity, while b takes over the working key.
  auto b = std::move(a);
  // A wiped secret key signs nothing that verifies under the real public key.
  auto sig = a.sign(bytes_of("x"));  // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(verify_signature(b.public_key(), bytes_of("x"), sig));
  EXPECT_TRUE(verify_signature(b.public_key(), bytes_of("x"), b.sign(bytes_of("x"))));
}

// Gives each test three signers with different seeds and one shared message. The message span
// points into a string literal, which lives for the whole program, so it stays valid for the
// fixture's lifetime.
class MultiSigTest : public ::testing::Test {
 protected:
  static Keypair key(std::uint8_t b) {
    std::array<std::uint8_t, 32> s{};
    s.fill(b);
    return Keypair::from_seed(std::span<const std::uint8_t, 32>(s));
  }
  Keypair k1 = key(1), k2 = key(2), k3 = key(3);
  std::span<const std::uint8_t> msg = bytes_of("mensaje");
};

TEST_F(MultiSigTest, DistinctSignersMeetTheThreshold) {
  // k1 signs twice on purpose. The verdict holds valid signatures, invalid signatures and distinct
  // valid signers, so three good signatures from two keys give {3, 0, 2}.
  const Keypair* keys[] = {&k1, &k1, &k2};
  auto m = MultiSignature::create(keys, msg);
  ASSERT_EQ(m.signatures.size(), 3u);
  EXPECT_EQ(m.verdict(msg), (Evaluacion{3, 0, 2}));
  EXPECT_TRUE(m.verify_threshold(msg, 2));
  EXPECT_TRUE(m.verify_threshold(msg, 0));
  // A threshold of zero is met even with no signatures at all.
  EXPECT_TRUE(MultiSignature{}.verify_threshold(msg, 0));

  const Keypair* twice[] = {&k1, &k1};
  // Repeating a signer does not help reach the threshold: two valid signatures by k1 count as one
  // signer, and the error reports 1 against the required 2.
  auto r = MultiSignature::create(twice, msg).verify_threshold(msg, 2);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensaje(), "multifirma insuficiente: 1 firmantes distintos válidos, se requerían 2");
}

TEST_F(MultiSigTest, SignerMustBeTheKeysIdentity) {
  const Keypair* keys[] = {&k1};
  auto m = MultiSignature::create(keys, msg);
  m.signatures[0].signer = k2.identity_id();  // verifies under its key, but claims another
  EXPECT_FALSE(MultiSignature::firma_valida(m.signatures[0], msg));
  // The signature counts as invalid and adds no signer, neither k1 nor k2.
  EXPECT_EQ(m.verdict(msg), (Evaluacion{0, 1, 0}));
}

TEST_F(MultiSigTest, AllowedListIgnoresUnlistedForgers) {
  const Keypair* keys[] = {&k1, &k3};
  auto m = MultiSignature::create(keys, msg);
  m.signatures[1].signature[0] ^= 1;  // k3's signature forged
  // k2 is allowed but did not sign, and k3 signed but is not allowed, so k1 alone can count
  // towards the threshold.
  IdentityId allowed[] = {k1.identity_id(), k2.identity_id()};
  auto r = m.verify_threshold_in(msg, 1, allowed);
  ASSERT_TRUE(r);
  // The forged signature is missing even from the invalid count, because signers off the list are
  // skipped. Without the list, the same set would contain one invalid signature.
  EXPECT_EQ(*r, (Evaluacion{1, 0, 1}));
}

}  // namespace

#include "veska_core/registros.hpp"

namespace {

TEST(IdentityRecords, RoundTripAndNamedErrors) {
  std::array<std::uint8_t, 32> s{};
  s.fill(4);
  auto k = veska_core::identity::Keypair::from_seed(std::span<const std::uint8_t, 32>(s));
  veska_core::identity::Identity ident{veska_core::identity::IdentityKind::Agente, k.public_key()};
  auto bytes = format::encode(ident);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 33u);  // variant index + raw key
  auto back = veska_core::decodificar<veska_core::identity::Identity>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, ident);

  const veska_core::identity::Keypair* keys[] = {&k};
  auto m = veska_core::multisig::MultiSignature::create(keys, bytes_of("m"));
  auto mb = format::encode(m);
  ASSERT_TRUE(mb);
  EXPECT_EQ(veska_core::decodificar<veska_core::multisig::MultiSignature>(*mb).value(), m);

  // One byte short of the 32 an identity needs.
  std::vector<std::uint8_t> short_id(31, 0);
  auto bad = veska_core::decodificar<veska_core::identity::IdentityId>(short_id);
  ASSERT_FALSE(bad);
  // Calling rfind with position 0 tests for a prefix: the message must begin with the type's name,
  // while the detail after it is left open.
  EXPECT_EQ(bad.error().rfind("tuple struct IdentityId: ", 0), 0u);
  // No identity kind has index 7, so decoding must fail instead of producing an unnamed enum
  // value.
  std::vector<std::uint8_t> bad_kind = {7};
  auto kind = veska_core::decodificar<veska_core::identity::IdentityKind>(bad_kind);
  ASSERT_FALSE(kind);
  EXPECT_EQ(kind.error().rfind("enum IdentityKind: ", 0), 0u);
}

}  // namespace
