/*
 * Checks the two byte forms of `SelloEpoca`: the encoded record, whose integers are varints, and
 * the message that is hashed, whose integers are fixed at eight bytes. The message starts with a
 * tag and leaves out the signature, so the tests rebuild it from `prefix` and compare it byte for
 * byte. `sample` supplies a seal whose fields all differ, which makes a misplaced field visible.
 */
#include "format/tipos/sello_epoca.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace {

using format::tipos::SelloEpoca;

SelloEpoca sample() {
  SelloEpoca s;
  s.epoca = 7;
  s.gastado = 1000;
  s.cabeza.fill(0x11);
  s.longitud = 42;
  s.eslabon.fill(0x22);
  s.autor.fill(0x33);
  s.firma.fill(0x44);
  return s;
}

// The 17 characters of the tag and two more bytes make 19 bytes ahead of the fields.
std::vector<std::uint8_t> prefix() {
  constexpr std::string_view tag = "pyrn::sello-epoca";
  std::vector<std::uint8_t> m(tag.begin(), tag.end());
  m.push_back(0x01);
  m.push_back(0x00);
  return m;
}

TEST(SelloEpoca, ZeroSealEncodesTo163ZeroBytes) {
  const SelloEpoca zero;
  auto b = format::encode(zero);
  ASSERT_TRUE(b.has_value());
  // Each zero integer takes one varint byte: 3 + 32 * 3 + 64 = 163.
  EXPECT_EQ(*b, std::vector<std::uint8_t>(163, 0));

  auto expected = prefix();
  // 19 prefix bytes, three 8-byte integers and three 32-byte arrays make 139.
  expected.resize(139, 0);
  EXPECT_EQ(zero.mensaje(), expected);
  EXPECT_EQ(zero.hash(), format::cable::hash(expected));
}

TEST(SelloEpoca, MessageLaysOutFixedWidthFields) {
  SelloEpoca s = sample();
  s.epoca = ~std::uint64_t{0};
  const auto m = s.mensaje();
  ASSERT_EQ(m.size(), 139u);
  auto expected = prefix();
  expected.insert(expected.end(), 8, 0xFF);                      // epoca
  // 1000 is 0x03E8, and the low byte comes first.
  for (int i = 0; i < 8; ++i) expected.push_back(i == 0 ? 0xE8 : i == 1 ? 0x03 : 0);  // gastado 1000
  expected.insert(expected.end(), 32, 0x11);                     // cabeza
  expected.push_back(42);                                        // longitud
  expected.insert(expected.end(), 7, 0);
  expected.insert(expected.end(), 32, 0x22);                     // eslabon
  expected.insert(expected.end(), 32, 0x33);                     // autor
  EXPECT_EQ(m, expected);

  // The same epoch takes ten bytes as a varint: nine FF and 01.
  auto b = format::encode(s);
  ASSERT_TRUE(b.has_value());
  // In order: `epoca` 10, `gastado` 2 since 1000 passes 127, `cabeza` 32, `longitud` 1, then
  // `eslabon`, `autor` and `firma`.
  ASSERT_EQ(b->size(), 10u + 2 + 32 + 1 + 32 + 32 + 64);
  EXPECT_EQ(std::vector<std::uint8_t>(b->begin(), b->begin() + 10),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
}

TEST(SelloEpoca, OnlyTheSignatureIsLeftOutOfMessageAndHash) {
  const SelloEpoca base = sample();
  SelloEpoca resigned = base;
  resigned.firma[10] ^= 1;
  EXPECT_EQ(resigned.mensaje(), base.mensaje());
  EXPECT_EQ(resigned.hash(), base.hash());
  // Equality still compares the signature, so equal hashes do not mean equal seals.
  EXPECT_NE(resigned, base);

  // One change for each field the message covers. A field added to the message needs an entry
  // here, or its omission would go unnoticed.
  const std::vector<std::function<void(SelloEpoca&)>> changes = {
      [](SelloEpoca& s) { ++s.epoca; },           [](SelloEpoca& s) { ++s.gastado; },
      [](SelloEpoca& s) { s.cabeza[31] ^= 1; },   [](SelloEpoca& s) { ++s.longitud; },
      [](SelloEpoca& s) { s.eslabon[0] ^= 1; },   [](SelloEpoca& s) { s.autor[5] ^= 1; },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SelloEpoca changed = base;
    changes[i](changed);
    EXPECT_NE(changed.mensaje(), base.mensaje()) << "field " << i;
    EXPECT_NE(changed.hash(), base.hash()) << "field " << i;
  }
}

TEST(SelloEpoca, DecodesRoundTripAndFailsWhenCut) {
  const SelloEpoca s = sample();
  auto b = format::encode(s).value();
  auto back = format::decode<SelloEpoca>(b);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, s);

  const std::vector<std::uint8_t> zero(163, 0);
  // 163 zero bytes are a complete seal, so dropping one cuts only the end of the signature.
  auto cut = format::decode<SelloEpoca>(std::span(zero).first(162));
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error(), format::Error::UnexpectedEnd);

  // Optional seals carry a tag byte; sequences a count.
  EXPECT_EQ(format::encode(std::optional<SelloEpoca>(s)).value().size(), b.size() + 1);
  EXPECT_EQ(format::encode(std::vector<SelloEpoca>{s, s}).value().size(), 2 * b.size() + 1);
}

}  // namespace
