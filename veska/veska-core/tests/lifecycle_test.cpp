/*
 * Covers the signed records around a key's life: claims and their attestations, key rotation,
 * revocation and retraction. For each kind, the test fixes something about the canonical bytes or
 * hash, signs with keys from fixed seeds, then changes one field of a copy to see which check
 * reports it. The order of checks matters, since callers tell a wrong identity, an undecodable key
 * and a bad signature apart by the error. The final test encodes the records, decodes them and
 * checks the names in decoding errors.
 */
#include "veska_core/attest.hpp"
#include "veska_core/lifecycle.hpp"
#include "veska_core/registros.hpp"

#include <format/grafo/mensajes.hpp>

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace {

using namespace veska_core;
using namespace veska_core::identity;

// Different byte values give different keys, so tests can refer to signers by small numbers.
Keypair key(std::uint8_t b) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(b);
  return Keypair::from_seed(std::span<const std::uint8_t, 32>(seed));
}

// Copies the characters without a terminating zero, which would otherwise end up in the expected
// bytes.
std::vector<std::uint8_t> text(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Claim, CanonicalBytes) {
  claim::Claim empty;
  const auto e = empty.canonical_bytes();
  // The total is a 15-byte tag, one byte 1, a 32-byte subject, an 8-byte stamp and two 8-byte
  // lengths, 72 in all, with nothing added by the empty texts.
  ASSERT_EQ(e.size(), 72u);
  EXPECT_EQ(std::vector<std::uint8_t>(e.begin(), e.begin() + 16), [] {
    auto t = text("veska_app-claim");
    t.push_back(1);
    return t;
  }());
  // The last 16 bytes are the two text lengths, both zero for an empty claim.
  EXPECT_EQ(std::vector<std::uint8_t>(e.end() - 16, e.end()), std::vector<std::uint8_t>(16, 0));

  const claim::Claim c{.scope = "ab", .statement = "xyz", .subject = arr<32>(std::string(64, 'f')), .stamp = 0x0201};
  auto expected = text("veska_app-claim");
  expected.push_back(1);
  expected.insert(expected.end(), 32, 0xFF);
  // Numbers are little-endian: the stamp 0x0201 becomes 01 02 followed by six zeros. Each text
  // follows its own 8-byte length, so characters cannot move from scope to statement without
  // changing the signed bytes.
  expected.insert(expected.end(), {0x01, 0x02, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'});
  expected.insert(expected.end(), {3, 0, 0, 0, 0, 0, 0, 0, 'x', 'y', 'z'});
  EXPECT_EQ(c.canonical_bytes(), expected);
}

TEST(Attestation, VerifyAndStableHash) {
  const Keypair k = key(1);
  const attest::Attestation a = attest::Attestation::create(k, {.scope = "s", .statement = "t", .subject = {}, .stamp = 9});
  EXPECT_TRUE(a.verify());
  EXPECT_EQ(a.attester, k.identity_id());

  attest::Attestation wrong_attester = a;
  wrong_attester.attester = key(2).identity_id();
  EXPECT_EQ(wrong_attester.verify().error(), VeskaError::AttesterMismatch);
  // The hash does not depend on the attester field, so altering that field breaks verification but
  // leaves the hash unchanged.
  EXPECT_EQ(wrong_attester.stable_hash(), a.stable_hash());

  attest::Attestation edited = a;
  edited.claim.statement = "u";
  EXPECT_EQ(edited.verify().error(), VeskaError::InvalidSignature);
  // The hash does follow the claim, so an edited statement changes it.
  EXPECT_NE(edited.stable_hash(), a.stable_hash());

  // A key that is not a curve point, claimed honestly by its own hash.
  attest::Attestation bad_key = a;
  bad_key.public_key = arr<32>("0200000000000000000000000000000000000000000000000000000000000080");
  // Without a matching attester, verify could report AttesterMismatch and the key itself would not
  // be put to the test.
  bad_key.attester = IdentityId::from_public_key(bad_key.public_key);
  EXPECT_EQ(bad_key.verify().error(), VeskaError::InvalidPublicKey);
}

TEST(KeyRotation, OldKeyIsCheckedFirst) {
  const Keypair old_k = key(1), new_k = key(2);
  const auto r = lifecycle::KeyRotation::create(old_k, new_k, 77);
  EXPECT_TRUE(r.verify());
  EXPECT_EQ(r.old_id(), old_k.identity_id());
  EXPECT_EQ(r.new_id(), new_k.identity_id());
  EXPECT_EQ(lifecycle::KeyRotation::canonical_bytes(r.old_key, r.new_key, 77).size(), 91u);

  auto bad_new = r;
  // Flipping one bit spoils the new key's signature and leaves the old key's part intact.
  bad_new.new_signature[0] ^= 1;
  EXPECT_EQ(bad_new.verify().error(), VeskaError::InvalidSignature);
  auto bad_both = bad_new;
  bad_both.old_key = arr<32>("0200000000000000000000000000000000000000000000000000000000000080");
  // Both halves are now faulty, the old one by its key and the new one by its signature. Getting
  // InvalidPublicKey instead of InvalidSignature shows that the old key is examined first.
  EXPECT_EQ(bad_both.verify().error(), VeskaError::InvalidPublicKey);
  auto restamped = r;
  // The stamp is part of the signed message, so a rotation cannot be redated without signing
  // again.
  restamped.stamp = 78;
  EXPECT_FALSE(restamped.verify());
}

TEST(Revocation, SignaturesAndThresholds) {
  const Keypair a = key(1), b = key(2), c = key(3);
  const Keypair* signers[] = {&a, &b};
  const PublicKey target = c.public_key();
  auto r = lifecycle::Revocation::create(target, lifecycle::RevReason::Superseded, 5, 6, signers);
  // The bytes must agree with the message built by the format library, where Superseded is written
  // as 1. If the two drifted apart, signatures made by one side would fail on the other.
  EXPECT_EQ(lifecycle::Revocation::canonical_bytes(target, r.reason, 5, 6),
            format::grafo::mensaje_revocacion_clave(target, 1, 5, 6));
  // The last value is optional, and leaving it out still gives a well-defined message, here of 59
  // bytes.
  EXPECT_EQ(lifecycle::Revocation::canonical_bytes(target, r.reason, 5, std::nullopt).size(), 59u);
  EXPECT_TRUE(r.signatures_valid());
  EXPECT_EQ(r.target_id(), c.identity_id());
  const IdentityId both[] = {a.identity_id(), b.identity_id()};
  EXPECT_EQ(r.verify(2, both)->firmantes, 2u);

  // One of two signatures broken: not all valid, but a threshold of 1 is met.
  r.signatures[1].signature[3] ^= 1;
  // signatures_valid demands that all signatures hold, while verify only counts the distinct
  // listed signers whose signatures are good.
  EXPECT_FALSE(r.signatures_valid());
  EXPECT_TRUE(r.verify(1, both));
  const auto short_of = r.verify(2, both);
  ASSERT_FALSE(short_of);
  EXPECT_EQ(short_of.error(), (multisig::MultiSigError{.required = 2, .valid_signers = 1}));

  // Unlisted signers are ignored.
  const IdentityId only_b[] = {b.identity_id()};
  // a's signature is valid but a is not listed, and b is listed but its signature is broken, so
  // nobody counts towards the threshold of 1.
  EXPECT_FALSE(r.verify(1, only_b));

  lifecycle::Revocation none = lifecycle::Revocation::create(target, lifecycle::RevReason::Retired, 5, {}, {});
  // An empty signature list is not treated as valid, although no signature in it fails; a
  // threshold of zero is still met.
  EXPECT_FALSE(none.signatures_valid());
  EXPECT_TRUE(none.verify(0, {}));
}

TEST(Retractacion, MessageAndChecks) {
  // The expected message is the 18-byte tag, one byte 1, a 32-byte target and an 8-byte stamp, 59
  // bytes in all. Target and stamp are zero here, so only the tag and the byte after it need
  // filling in.
  std::vector<std::uint8_t> zero(59, 0);
  const std::string_view tag = "veska-retractacion";
  std::copy(tag.begin(), tag.end(), zero.begin());
  zero[18] = 1;
  EXPECT_EQ(lifecycle::Retractacion::canonical_bytes({}, 0), zero);

  const Keypair k = key(4);
  const auto r = lifecycle::Retractacion::create(k, arr<32>(std::string(64, 'a')), 12);
  EXPECT_TRUE(r.verify());
  auto wrong_author = r;
  wrong_author.author = key(5).identity_id();
  EXPECT_EQ(wrong_author.verify().error(), VeskaError::AttesterMismatch);
  auto other_target = r;
  // The target is covered by the signature, so a retraction cannot be redirected to another
  // record.
  other_target.target[0] ^= 1;
  EXPECT_EQ(other_target.verify().error(), VeskaError::InvalidSignature);
  // A key that is not a curve point, claimed honestly by its own hash.
  auto bad_key = r;
  bad_key.public_key = arr<32>("0200000000000000000000000000000000000000000000000000000000000080");
  bad_key.author = IdentityId::from_public_key(bad_key.public_key);
  EXPECT_EQ(bad_key.verify().error(), VeskaError::InvalidPublicKey);
}

TEST(Lifecycle, RecordsRoundTripAndNameTheirShape) {
  const Keypair k = key(6);
  const Keypair* one[] = {&k};
  const auto rev = lifecycle::Revocation::create(k.public_key(), lifecycle::RevReason::Compromised, 1, 2, one);
  EXPECT_EQ(decodificar<lifecycle::Revocation>(format::encode(rev).value()).value(), rev);
  const auto att = attest::Attestation::create(k, {.scope = "a", .statement = "b", .subject = {}, .stamp = 1});
  EXPECT_EQ(decodificar<attest::Attestation>(format::encode(att).value()).value(), att);
  const auto rot = lifecycle::KeyRotation::create(k, key(7), 3);
  EXPECT_EQ(decodificar<lifecycle::KeyRotation>(format::encode(rot).value()).value(), rot);

  // One byte is too short for any of the structs, and as an enum index 9 lies outside RevReason,
  // so each decode fails and must name the type it was reading.
  const std::vector<std::uint8_t> junk = {0x09};
  EXPECT_EQ(decodificar<attest::Attestation>(junk).error().rfind("struct Attestation: ", 0), 0u);
  EXPECT_EQ(decodificar<claim::Claim>(junk).error().rfind("struct Claim: ", 0), 0u);
  EXPECT_EQ(decodificar<lifecycle::KeyRotation>(junk).error().rfind("struct KeyRotation: ", 0), 0u);
  EXPECT_EQ(decodificar<lifecycle::Revocation>(junk).error().rfind("struct Revocation: ", 0), 0u);
  // The whole message is compared here, not just its prefix.
  EXPECT_EQ(decodificar<lifecycle::RevReason>(junk).error(), "enum RevReason: indice de variante fuera de rango");
  EXPECT_EQ(decodificar<lifecycle::Retractacion>(junk).error().rfind("struct Retractacion: ", 0), 0u);
}

}  // namespace
