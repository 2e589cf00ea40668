/*
 * Fixes the codec's byte format and its errors as GoogleTest cases. Small record types are encoded
 * and compared with literal bytes, or decoded back and compared as values. One table drives the
 * decoding failures, and the remaining tests cover canonical decoding, UTF-8, error texts and the
 * content hash. The literal bytes act as the contract: a codec change that alters them also alters
 * the encoding of existing records.
 */
#include "format/format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace {

using format::Bytes;
using format::Error;

// Encodes as two bare bytes, without field names, a count or a header.
struct Pos {
  std::uint8_t x{0};
  std::uint8_t y{0};
  FORMAT_FIELDS(x, y)
  bool operator==(const Pos&) const = default;
};

struct Enemigo {
  Pos pos;
  bool congelado{false};
  // The order given here is the order of the bytes, and the nested record is written in place
  // without a length.
  FORMAT_FIELDS(pos, congelado)
  bool operator==(const Enemigo&) const = default;
};

enum class Jugada : std::uint8_t { Arriba, Abajo, Izquierda, Derecha, Esperar, Reinicio };
// The second argument is the last accepted enumerator: `Reinicio` is index 5, so 6 fails with
// `UnknownVariant`. An enumerator added after it needs this line changed too.
FORMAT_ENUM(Jugada, Reinicio)

struct Nada {
  // No fields means no bytes, so as a variant alternative only its index is written.
  FORMAT_FIELDS()
  bool operator==(const Nada&) const = default;
};

// Gathers nested records, sequences, an optional, a variant, fixed arrays and scalars, so that one
// round trip crosses them together.
struct Tablero {
  Pos jugador;
  std::vector<Enemigo> enemigos;
  std::vector<std::vector<std::uint8_t>> pistas;
  std::optional<std::string> nombre;
  // The order of alternatives is the index on the wire: `Nada` 0, `Jugada` 1, `Pos` 2.
  std::variant<Nada, Jugada, Pos> ultimo;
  std::array<std::uint8_t, 4> marca{};
  std::int32_t delta{0};
  float escala{0};
  std::uint64_t semilla{0};
  std::array<Pos, 2> esquinas{};
  std::pair<std::uint16_t, std::int8_t> par{};
  FORMAT_FIELDS(jugador, enemigos, pistas, nombre, ultimo, marca, delta, escala, semilla, esquinas, par)
  bool operator==(const Tablero&) const = default;
};

// Contains a vector of itself, so the input alone decides the depth; the table uses it to reach
// `TooDeep`.
struct Nodo {
  std::vector<Nodo> hijos;
  FORMAT_FIELDS(hijos)
};

// A type with a hand-written codec: a byte that must be even.
namespace custom {
struct Par {
  std::uint8_t v{0};
  bool operator==(const Par&) const = default;
};
// Both functions sit in the namespace of `Par` so that argument-dependent lookup finds them; for
// decoding, `Tag<Par>` carries the type. Encoding writes the byte as it is, and only decoding
// tests that it is even.
void format_encode(format::Encoder& e, const Par& p) { e.u8(p.v); }
tl::expected<Par, format::Error> format_decode(format::Decoder& d, format::Tag<Par>) {
  auto b = d.u8();
  if (!b) return tl::unexpected(b.error());
  if (*b % 2 != 0) return tl::unexpected(format::Error::InvalidValue);
  return Par{*b};
}
}  // namespace custom

// A failed encoding is recorded without ending the test, and empty bytes stand in for the result.
template <typename T>
Bytes enc(const T& v) {
  auto b = format::encode(v);
  EXPECT_TRUE(b.has_value());
  return b.value_or(Bytes{});
}

TEST(Codec, EncodesEachKindAsDefined) {
  EXPECT_EQ(enc(Pos{3, 250}), (Bytes{3, 250}));
  EXPECT_EQ(enc(Enemigo{{1, 2}, true}), (Bytes{1, 2, 1}));
  EXPECT_EQ(enc(Jugada::Reinicio), (Bytes{5}));
  // 300 is 2 * 128 + 44: first 44 with the continuation bit, 0xAC, then 2.
  EXPECT_EQ(enc(std::uint16_t{300}), (Bytes{0xAC, 0x02}));
  // Nine groups of seven bits hold 63, so the last bit needs a tenth byte.
  EXPECT_EQ(enc(std::numeric_limits<std::uint64_t>::max()),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  EXPECT_EQ(enc(std::int32_t{0}), (Bytes{0}));
  EXPECT_EQ(enc(std::int32_t{-1}), (Bytes{1}));
  EXPECT_EQ(enc(std::int32_t{1}), (Bytes{2}));
  // Zigzag gives 2 * 65 - 1 = 129, which no longer fits in seven bits.
  EXPECT_EQ(enc(std::int64_t{-65}), (Bytes{0x81, 0x01}));
  // Eight-bit integers are one two's complement byte; zigzag would have given 3 here.
  EXPECT_EQ(enc(std::int8_t{-2}), (Bytes{0xFE}));
  // The bit pattern 0x3F800000, lowest byte first.
  EXPECT_EQ(enc(1.0f), (Bytes{0x00, 0x00, 0x80, 0x3F}));
  // The length counts bytes: two letters, three bytes.
  EXPECT_EQ(enc(std::string("añ")), (Bytes{3, 'a', 0xC3, 0xB1}));
  EXPECT_EQ(enc(std::vector<std::uint8_t>{9, 8}), (Bytes{2, 9, 8}));
  // The prefix counts elements, not bytes: two elements take three bytes, as 128 needs two.
  EXPECT_EQ(enc(std::vector<std::uint16_t>{1, 128}), (Bytes{2, 1, 0x80, 0x01}));
  // No count is written, since the type fixes it.
  EXPECT_EQ(enc(std::array<std::uint8_t, 3>{7, 7, 7}), (Bytes{7, 7, 7}));
  EXPECT_EQ(enc(std::optional<std::uint8_t>{}), (Bytes{0}));
  EXPECT_EQ(enc(std::optional<std::uint8_t>{4}), (Bytes{1, 4}));
  EXPECT_EQ(enc(std::variant<Nada, Pos>{Pos{1, 2}}), (Bytes{1, 1, 2}));
  EXPECT_EQ(enc(std::variant<Nada, Pos>{Nada{}}), (Bytes{0}));
  EXPECT_EQ(enc(custom::Par{6}), (Bytes{6}));
}

// The values reach the awkward spots: an empty inner list, text of two- and four-byte characters,
// negative numbers, a 64-bit value with its top bit set and the limits of the small integers.
TEST(Codec, NestedRecordsRoundTrip) {
  const Tablero t{
      .jugador = {2, 3},
      .enemigos = {{{0, 0}, false}, {{5, 5}, true}},
      .pistas = {{1, 2}, {}, {6}},
      .nombre = "Ñandú 🧩",
      .ultimo = Pos{4, 1},
      .marca = {0xDE, 0xAD, 0xBE, 0xEF},
      .delta = -123456,
      .escala = -0.25f,
      .semilla = 0x8000000000000001ull,
      .esquinas = {Pos{0, 1}, Pos{2, 3}},
      .par = {65535, -128},
  };
  const Bytes b = enc(t);
  auto back = format::decode<Tablero>(b);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, t);

  // The opposite extreme: empty sequences and an absent name. The variant holds the enum this
  // time, as the first board holds a `Pos`.
  Tablero empty;
  empty.ultimo = Jugada::Esperar;
  auto back2 = format::decode<Tablero>(enc(empty));
  ASSERT_TRUE(back2.has_value());
  EXPECT_EQ(*back2, empty);
}

TEST(Codec, ScalarLimitsRoundTrip) {
  for (std::int64_t v : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
                         std::numeric_limits<std::int64_t>::max()}) {
    // The minimum matters most: its zigzag form is 2^64 - 1, which fills the whole width.
    EXPECT_EQ(format::decode<std::int64_t>(enc(v)).value(), v);
  }
  for (std::int16_t v : {std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()}) {
    EXPECT_EQ(format::decode<std::int16_t>(enc(v)).value(), v);
  }
  EXPECT_EQ(format::decode<std::uint32_t>(enc(std::uint32_t{0xFFFFFFFF})).value(), 0xFFFFFFFFu);
  EXPECT_EQ(format::decode<std::uint16_t>(enc(std::uint16_t{0xFFFF})).value(), 0xFFFF);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A NaN differs from itself, so the encodings are compared instead of the floats.
  EXPECT_EQ(enc(format::decode<float>(enc(nan)).value()), enc(nan));  // bit-exact
}

TEST(Codec, TrailingBytesAreIgnored) {
  Bytes b = enc(Enemigo{{1, 2}, true});
  // Three bytes that belong to nothing, after a record that takes three itself.
  b.insert(b.end(), {0xFF, 0xFF, 0x07});
  auto e = format::decode<Enemigo>(b);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(*e, (Enemigo{{1, 2}, true}));

  // Reading through a `Decoder` shows where the cursor stops, which lets a caller go on with what
  // follows.
  format::Decoder d(b);
  ASSERT_TRUE(format::read<Enemigo>(d).has_value());
  EXPECT_EQ(d.consumed(), 3u);
  EXPECT_EQ(d.remaining(), 3u);
}

// Every way decoding fails, one row each: the bytes, the type read and the error expected.
TEST(Codec, DecodeFailuresTable) {
  using Read = tl::expected<void, Error> (*)(const Bytes&);
  // Turns a type into a plain function pointer, so rows for different types fit in one table. The
  // inner lambda must capture nothing, or it would not convert to `Read`.
  auto as = []<typename T>(format::Tag<T>) -> Read {
    return [](const Bytes& b) -> tl::expected<void, Error> {
      auto v = format::decode<T>(b);
      if (!v) return tl::unexpected(v.error());
      return {};
    };
  };
  struct Case {
    const char* name;
    Bytes input;
    Read read;
    Error expected;
  };
  // Each of the nine bytes adds seven one bits, giving 2^63 - 1. The rows that use it expect the
  // count to be refused as `UnexpectedEnd`, without trying to make room for that many elements.
  const auto huge = Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};  // ~2^63 count
  auto with = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Many rows sit just past a limit. `u16 overflow` puts 4 where two bits are left, and ten
  // continuation bytes are enough for `u64 eleven bytes`, since the tenth already promises
  // another. For `i32 overflow` the width is tested before zigzag is undone. In the last row each
  // byte is a count of one child, so the depth limit must stop the descent long before the input
  // ends.
  const std::vector<Case> cases = {
      {"empty input", {}, as(format::Tag<std::uint8_t>{}), Error::UnexpectedEnd},
      {"bool 2", {2}, as(format::Tag<bool>{}), Error::InvalidBool},
      {"bool ff in record", {1, 2, 0xFF}, as(format::Tag<Enemigo>{}), Error::InvalidBool},
      {"u16 four bytes", {0x80, 0x80, 0x80, 0x00}, as(format::Tag<std::uint16_t>{}), Error::VarintTooLong},
      {"u16 overflow", {0xFF, 0xFF, 0x04}, as(format::Tag<std::uint16_t>{}), Error::VarintOverflow},
      {"u32 six bytes", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, as(format::Tag<std::uint32_t>{}),
       Error::VarintTooLong},
      {"u32 overflow", {0xFF, 0xFF, 0xFF, 0xFF, 0x10}, as(format::Tag<std::uint32_t>{}), Error::VarintOverflow},
      {"u64 eleven bytes", Bytes(10, 0x80), as(format::Tag<std::uint64_t>{}), Error::VarintTooLong},
      {"u64 overflow", with(Bytes(9, 0xFF), {0x02}), as(format::Tag<std::uint64_t>{}), Error::VarintOverflow},
      {"i32 overflow", {0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, as(format::Tag<std::int32_t>{}), Error::VarintOverflow},
      {"varint cut", {0x80}, as(format::Tag<std::uint64_t>{}), Error::UnexpectedEnd},
      {"f32 cut", {0, 0, 0x80}, as(format::Tag<float>{}), Error::UnexpectedEnd},
      {"array cut", {1, 2, 3}, as(format::Tag<std::array<std::uint8_t, 4>>{}), Error::UnexpectedEnd},
      {"record cut", {1}, as(format::Tag<Pos>{}), Error::UnexpectedEnd},
      {"string cut", {3, 'a', 'b'}, as(format::Tag<std::string>{}), Error::UnexpectedEnd},
      {"string lone continuation", {1, 0x80}, as(format::Tag<std::string>{}), Error::InvalidUtf8},
      {"string overlong", {2, 0xC0, 0xAF}, as(format::Tag<std::string>{}), Error::InvalidUtf8},
      {"string surrogate", {3, 0xED, 0xA0, 0x80}, as(format::Tag<std::string>{}), Error::InvalidUtf8},
      {"string past U+10FFFF", {4, 0xF4, 0x90, 0x80, 0x80}, as(format::Tag<std::string>{}), Error::InvalidUtf8},
      {"string cut sequence", {2, 'a', 0xE2}, as(format::Tag<std::string>{}), Error::InvalidUtf8},
      {"bytes huge count", huge, as(format::Tag<std::vector<std::uint8_t>>{}), Error::UnexpectedEnd},
      {"string huge count", with(huge, {'a'}), as(format::Tag<std::string>{}), Error::UnexpectedEnd},
      {"sequence huge count", with(huge, {1, 2, 0}), as(format::Tag<std::vector<Enemigo>>{}),
       Error::UnexpectedEnd},
      {"sequence short", {3, 1, 1}, as(format::Tag<std::vector<std::uint16_t>>{}), Error::UnexpectedEnd},
      {"option tag 2", {2, 0}, as(format::Tag<std::optional<std::uint8_t>>{}), Error::InvalidOptionTag},
      {"option cut", {1}, as(format::Tag<std::optional<std::uint8_t>>{}), Error::UnexpectedEnd},
      {"variant index 3 of 3", {3}, as(format::Tag<std::variant<Nada, Jugada, Pos>>{}), Error::UnknownVariant},
      {"variant index overlong", Bytes(6, 0x80), as(format::Tag<std::variant<Nada, Pos>>{}), Error::VarintTooLong},
      {"enum past last", {6}, as(format::Tag<Jugada>{}), Error::UnknownVariant},
      {"enum huge", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, as(format::Tag<Jugada>{}), Error::UnknownVariant},
      // An index has one form only: 0 or 1 written in two bytes is no index.
      {"variant index in two bytes", {0x80, 0x00}, as(format::Tag<std::variant<Nada, Pos>>{}), Error::UnknownVariant},
      {"enum index in two bytes", {0x81, 0x00}, as(format::Tag<Jugada>{}), Error::UnknownVariant},
      {"hand-written codec", {3}, as(format::Tag<custom::Par>{}), Error::InvalidValue},
      {"nesting too deep", Bytes(100000, 1), as(format::Tag<Nodo>{}), Error::TooDeep},
  };
  for (const auto& c : cases) {
    auto r = c.read(c.input);
    // Ends the test at the first row that decodes, because `error()` may not be called on a result
    // with a value. A wrong error below only marks its row, and the loop goes on.
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error(), c.expected) << c.name << ": " << r.error();
  }
}

// Plain decoding accepts numbers padded with zero groups as long as they stay within the byte
// limit; three bytes is the most a 16-bit value may take.
TEST(Codec, NonCanonicalVarintsWithinTheirWidthDecode) {
  EXPECT_EQ(format::decode<std::uint16_t>(Bytes{0x80, 0x80, 0x00}).value(), 0);
  // 7 + 7 + 2 bits, the largest third byte that still fits.
  EXPECT_EQ(format::decode<std::uint16_t>(Bytes{0xFF, 0xFF, 0x03}).value(), 0xFFFF);
  EXPECT_EQ(format::decode<std::uint32_t>(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}).value(), 0xFFFFFFFFu);
}

TEST(Codec, CanonicalDecodingTakesOnlyTheShortestForm) {
  using Registro = std::tuple<std::uint32_t, std::string, std::optional<std::uint64_t>>;
  const Registro r{300, "ab", 5};
  Bytes canonical = format::encode(r).value();
  canonical.push_back(0xEE);  // what follows the value is not looked at
  EXPECT_EQ(format::decode_canonical<Registro>(canonical).value(), r);
  // 300 with an added zero group: 0x82 only promises another byte, and 0x00 contributes nothing.
  const Bytes longer_number = {0xAC, 0x82, 0x00, 2, 'a', 'b', 1, 5};
  // Here the number is in its shortest form, but the text length 2 is padded to two bytes, so the
  // rule must hold for lengths too.
  const Bytes longer_length = {0xAC, 0x02, 0x82, 0x00, 'a', 'b', 1, 5};
  for (const Bytes& b : {longer_number, longer_length}) {
    EXPECT_EQ(format::decode<Registro>(b).value(), r);
    EXPECT_EQ(format::decode_canonical<Registro>(b).error(), Error::NotCanonical);
  }
  // Cut input keeps its own error and is not reported as `NotCanonical`.
  EXPECT_EQ(format::decode_canonical<Registro>(Bytes{0xAC}).error(), Error::UnexpectedEnd);
}

TEST(Codec, EncodingTextThatIsNotUtf8Fails) {
  Enemigo e;
  // 0xFF never occurs in UTF-8. The text sits in an optional within a pair, so the error has to
  // come out through nested encoding.
  std::optional<std::string> bad = std::string("\xFF");
  auto r = format::encode(std::make_pair(e, bad));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), Error::InvalidUtf8);
}

TEST(Codec, Utf8Validation) {
  struct Case {
    std::string_view text;
    bool valid;
  };
  // Rows lie at the edges: the first or last character of a given length, both sides of the
  // surrogate gap and the top of the range. The last row gives its length explicitly, since a
  // literal with a zero byte would otherwise end there.
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xE0\xA0\x80", true},
      {"\xED\x9F\xBF", true},          // U+D7FF
      {"\xEE\x80\x80", true},          // U+E000
      {"\xF0\x90\x80\x80", true},      // U+10000
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xC1\xBF", false},             // overlong
      {"\xE0\x9F\xBF", false},         // overlong
      {"\xF0\x8F\xBF\xBF", false},     // overlong
      {"\xED\xBF\xBF", false},         // surrogate
      {"\xF5\x80\x80\x80", false},
      {"\xF8\x88\x80\x80\x80", false},
      {"\xE2\x82", false},             // cut
      {"\xE2\x28\xA1", false},         // bad continuation
      {std::string_view("a\0b", 3), true},
  };
  // Printing through GoogleTest keeps failing rows readable when their bytes are not valid text.
  for (const auto& c : cases) EXPECT_EQ(format::is_utf8(c.text), c.valid) << testing::PrintToString(c.text);
}

TEST(Codec, ErrorsHaveFixedTexts) {
  EXPECT_EQ(format::to_string(Error::UnexpectedEnd), "fin de entrada inesperado");
  EXPECT_EQ(format::to_string(Error::InvalidBool), "booleano no valido (ni 0 ni 1)");
}

TEST(Cable, HashIsBlake3) {
  // BLAKE3 of the empty input.
  const auto h = format::cable::hash({});
  // Empty input checks the algorithm and the 32-byte size without depending on the encoder.
  const format::cable::Hash expected = {0xaf, 0x13, 0x49, 0xb9, 0xf5, 0xf9, 0xa1, 0xa6, 0xa0, 0x40, 0x4d,
                                        0xea, 0x36, 0xdc, 0xc9, 0x49, 0x9b, 0xcb, 0x25, 0xc9, 0xad, 0xc1,
                                        0x12, 0xb7, 0xcc, 0x9a, 0x93, 0xca, 0xe4, 0x1f, 0x32, 0x62};
  EXPECT_EQ(h, expected);
}

}  // namespace
