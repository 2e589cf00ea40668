// The compact binary encoding of typed values.
//
//   u8, i8, bool        one byte (a boolean byte other than 0 or 1 fails to decode)
//   u16, u32, u64       LEB128 varint of at most 3, 5, 10 bytes
//   i16, i32, i64       zigzag varint of the same widths
//   float               four bytes, little-endian
//   std::array<T, N>    N values in a row, no length (byte arrays are raw bytes)
//   std::string         varint length + UTF-8 bytes
//   std::vector<T>      varint count + the values (byte strings are raw bytes)
//   std::optional<T>    tag byte 0 (absent) or 1 followed by the value
//   std::variant<...>   varint alternative index + the alternative
//   std::pair, tuple    the members in order
//   enumerations        varint index (declared with FORMAT_ENUM)
//
// An index is read only in its shortest form (one byte below 128), so that no two byte
// strings decode to the same choice: a longer form (80 00 for 0) is an unknown index.
//   records             the fields in declaration order (declared with FORMAT_FIELDS)
//
// A record type becomes encodable with one line inside its definition:
//
//   struct Pos {
//     std::uint8_t x{0};
//     std::uint8_t y{0};
//     FORMAT_FIELDS(x, y)
//   };
//
// An enumeration whose enumerators run from 0 to `Last` needs one line beside it, in the same
// namespace: `FORMAT_ENUM(Jugada, Reinicio)`. A unit variant of a sum type is an empty record
// (`struct Nada { FORMAT_FIELDS() };`) or std::monostate.
//
// Any other type can carry a hand-written codec, found by argument-dependent lookup in its
// namespace:
//   void format_encode(format::Encoder&, const T&);
//   tl::expected<T, format::Error> format_decode(format::Decoder&, format::Tag<T>);
//
// Decoding reads one value from the front of the input and ignores what follows it. A count
// read from the input never reserves more than about one mebibyte ahead, and nothing when it
// exceeds the bytes left. A failed decode returns the error and no value.
#pragma once

#include "format/decoder.hpp"
#include "format/encoder.hpp"
#include "format/error.hpp"

#include <tl/expected.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace format {

// Carries a type to an argument-dependent lookup without a value of it.
template <typename T>
struct Tag {};

}  // namespace format

#define FORMAT_FIELDS(...)                                          \
  auto format_fields() & { return std::tie(__VA_ARGS__); }          \
  auto format_fields() const& { return std::tie(__VA_ARGS__); }

#define FORMAT_ENUM(Type, Last)                                            \
  [[maybe_unused]] constexpr std::uint64_t format_enum_count(::format::Tag<Type>) { \
    return static_cast<std::uint64_t>(Type::Last) + 1;                     \
  }

namespace format {

template <typename T>
void write(Encoder& encoder, const T& value);
template <typename T>
[[nodiscard]] tl::expected<T, Error> read(Decoder& decoder);

namespace detail {

// Elements a sequence decoder may reserve ahead of decoding them.
inline constexpr std::size_t kReserveBytes = std::size_t{1} << 20;

template <typename T, template <typename...> class Template>
inline constexpr bool is_instance = false;
template <template <typename...> class Template, typename... Args>
inline constexpr bool is_instance<Template<Args...>, Template> = true;

template <typename T>
inline constexpr bool is_std_array = false;
template <typename T, std::size_t N>
inline constexpr bool is_std_array<std::array<T, N>> = true;

template <typename T>
concept Record = requires(T& t, const T& c) {
  t.format_fields();
  c.format_fields();
};

template <typename T>
concept CustomCodec = requires(Encoder& e, Decoder& d, const T& v) {
  format_encode(e, v);
  { format_decode(d, Tag<T>{}) } -> std::same_as<tl::expected<T, Error>>;
};

template <typename T>
concept DeclaredEnum = std::is_enum_v<T> && requires {
  { format_enum_count(Tag<T>{}) } -> std::convertible_to<std::uint64_t>;
};

template <typename T>
concept WideUnsigned = std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool> &&
                       (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);
template <typename T>
concept WideSigned = std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, char> &&
                     (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

template <typename>
inline constexpr bool unsupported = false;

template <typename Tuple>
void write_members(Encoder& encoder, const Tuple& members) {
  std::apply([&](const auto&... m) { (write(encoder, m), ...); }, members);
}

// Decodes into one referenced member; records the error and returns false on failure.
template <typename M>
[[nodiscard]] bool read_member(Decoder& decoder, M& member, std::optional<Error>& error) {
  auto v = read<M>(decoder);
  if (!v) {
    error = v.error();
    return false;
  }
  member = std::move(*v);
  return true;
}

// Decodes into each referenced member in order, stopping at the first error.
template <typename Tuple>
[[nodiscard]] std::optional<Error> read_members(Decoder& decoder, Tuple&& members) {
  std::optional<Error> error;
  std::apply([&](auto&... m) { static_cast<void>((read_member(decoder, m, error) && ...)); }, members);
  return error;
}

template <typename Tuple, std::size_t... I>
[[nodiscard]] tl::expected<Tuple, Error> read_tuple(Decoder& decoder, std::index_sequence<I...>) {
  Tuple out{};
  if (auto error = read_members(decoder, std::tie(std::get<I>(out)...))) return tl::unexpected(*error);
  return out;
}

// An enumerator or alternative index below `count`, in its shortest varint form.
[[nodiscard]] inline tl::expected<std::uint64_t, Error> read_index(Decoder& decoder, std::uint64_t count) {
  const std::size_t before = decoder.consumed();
  auto index = decoder.varint(32);
  if (!index) return index;
  std::size_t shortest = 1;
  for (std::uint64_t rest = *index >> 7; rest != 0; rest >>= 7) ++shortest;
  if (*index >= count || decoder.consumed() - before != shortest) return tl::unexpected(Error::UnknownVariant);
  return index;
}

template <typename V, std::size_t I>
[[nodiscard]] tl::expected<V, Error> read_alternative(Decoder& decoder) {
  auto v = read<std::variant_alternative_t<I, V>>(decoder);
  if (!v) return tl::unexpected(v.error());
  return V(std::in_place_index<I>, std::move(*v));
}

template <typename V, std::size_t... I>
[[nodiscard]] tl::expected<V, Error> read_variant(Decoder& decoder, std::size_t index,
                                                  std::index_sequence<I...>) {
  using Reader = tl::expected<V, Error> (*)(Decoder&);
  static constexpr Reader readers[] = {&read_alternative<V, I>...};
  return readers[index](decoder);
}

// The fewest bytes any value of T encodes to. Hand-written codecs count as one byte.
template <typename T>
consteval std::size_t min_size() {
  if constexpr (CustomCodec<T>) {
    return 1;
  } else if constexpr (std::is_same_v<T, float>) {
    return 4;
  } else if constexpr (std::is_same_v<T, std::monostate>) {
    return 0;
  } else if constexpr (is_std_array<T>) {
    return std::tuple_size_v<T> * min_size<typename T::value_type>();
  } else if constexpr (is_instance<T, std::pair> || is_instance<T, std::tuple>) {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return (std::size_t{0} + ... + min_size<std::tuple_element_t<I, T>>());
    }(std::make_index_sequence<std::tuple_size_v<T>>{});
  } else if constexpr (Record<T>) {
    using Fields = decltype(std::declval<T&>().format_fields());
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return (std::size_t{0} + ... + min_size<std::remove_cvref_t<std::tuple_element_t<I, Fields>>>());
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
  } else {
    return 1;  // one byte, or a varint, count, tag or index of at least one byte
  }
}

template <typename T>
[[nodiscard]] tl::expected<std::vector<T>, Error> read_sequence(Decoder& decoder) {
  // A count of values that take no bytes would be bounded by nothing in the input.
  static_assert(min_size<T>() > 0, "sequences of values that encode to no bytes cannot be decoded safely");
  auto count = decoder.varint();
  if (!count) return tl::unexpected(count.error());
  const std::uint64_t n = *count;
  const std::size_t left = decoder.remaining();
  std::vector<T> out;
  // Reserve only what the bytes left could hold, and at most about a mebibyte of elements.
  if (n <= left) {
    const std::uint64_t fit = left / min_size<T>();
    out.reserve(std::min<std::uint64_t>({n, fit, std::max<std::size_t>(1, kReserveBytes / sizeof(T))}));
  }
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::size_t before = decoder.consumed();
    auto v = read<T>(decoder);
    if (!v) return tl::unexpected(v.error());
    // A hand-written codec that reads nothing must not let a forged count spin without end.
    if (decoder.consumed() == before && n > left) return tl::unexpected(Error::UnexpectedEnd);
    out.push_back(std::move(*v));
  }
  return out;
}

// Holds a nesting level of the decoder for the duration of one compound value.
class Nest {
 public:
  explicit Nest(Decoder& decoder) : decoder_(decoder), entered_(decoder.enter()) {}
  ~Nest() {
    if (entered_) decoder_.leave();
  }
  Nest(const Nest&) = delete;
  Nest& operator=(const Nest&) = delete;
  [[nodiscard]] bool ok() const { return entered_.has_value(); }

 private:
  Decoder& decoder_;
  tl::expected<void, Error> entered_;
};

}  // namespace detail

template <typename T>
void write(Encoder& encoder, const T& value) {
  if constexpr (detail::CustomCodec<T>) {
    format_encode(encoder, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    encoder.boolean(value);
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    encoder.u8(value);
  } else if constexpr (std::is_same_v<T, std::int8_t>) {
    encoder.u8(static_cast<std::uint8_t>(value));
  } else if constexpr (detail::WideUnsigned<T>) {
    encoder.varint(value);
  } else if constexpr (detail::WideSigned<T>) {
    encoder.zigzag(value);
  } else if constexpr (std::is_same_v<T, float>) {
    encoder.f32(value);
  } else if constexpr (detail::DeclaredEnum<T>) {
    encoder.varint(static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    encoder.text(value);
  } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
    encoder.bytes(value);
  } else if constexpr (detail::is_instance<T, std::vector>) {
    encoder.varint(value.size());
    for (const auto& v : value) write(encoder, v);
  } else if constexpr (detail::is_std_array<T>) {
    if constexpr (std::is_same_v<typename T::value_type, std::uint8_t>) {
      encoder.raw(value);
    } else {
      for (const auto& v : value) write(encoder, v);
    }
  } else if constexpr (detail::is_instance<T, std::optional>) {
    encoder.u8(value.has_value() ? 1 : 0);
    if (value) write(encoder, *value);
  } else if constexpr (detail::is_instance<T, std::variant>) {
    encoder.varint(value.index());
    std::visit([&](const auto& alternative) { write(encoder, alternative); }, value);
  } else if constexpr (std::is_same_v<T, std::monostate>) {
  } else if constexpr (detail::is_instance<T, std::pair> || detail::is_instance<T, std::tuple>) {
    detail::write_members(encoder, value);
  } else if constexpr (detail::Record<T>) {
    detail::write_members(encoder, value.format_fields());
  } else {
    static_assert(detail::unsupported<T>, "type has no compact encoding: declare FORMAT_FIELDS");
  }
}

template <typename T>
tl::expected<T, Error> read(Decoder& decoder) {
  if constexpr (detail::CustomCodec<T>) {
    return format_decode(decoder, Tag<T>{});
  } else if constexpr (std::is_same_v<T, bool>) {
    return decoder.boolean();
  } else if constexpr (std::is_same_v<T, std::uint8_t>) {
    return decoder.u8();
  } else if constexpr (std::is_same_v<T, std::int8_t>) {
    return decoder.u8().map([](std::uint8_t b) { return static_cast<std::int8_t>(b); });
  } else if constexpr (detail::WideUnsigned<T>) {
    return decoder.varint(sizeof(T) * 8).map([](std::uint64_t v) { return static_cast<T>(v); });
  } else if constexpr (detail::WideSigned<T>) {
    return decoder.zigzag(sizeof(T) * 8).map([](std::int64_t v) { return static_cast<T>(v); });
  } else if constexpr (std::is_same_v<T, float>) {
    return decoder.f32();
  } else if constexpr (detail::DeclaredEnum<T>) {
    auto index = detail::read_index(decoder, format_enum_count(Tag<T>{}));
    if (!index) return tl::unexpected(index.error());
    return static_cast<T>(*index);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return decoder.text();
  } else if constexpr (std::is_same_v<T, std::vector<std::uint8_t>>) {
    return decoder.bytes();
  } else if constexpr (detail::is_instance<T, std::vector>) {
    detail::Nest nest(decoder);
    if (!nest.ok()) return tl::unexpected(Error::TooDeep);
    return detail::read_sequence<typename T::value_type>(decoder);
  } else if constexpr (detail::is_std_array<T>) {
    if constexpr (std::is_same_v<typename T::value_type, std::uint8_t>) {
      auto bytes = decoder.raw(std::tuple_size_v<T>);
      if (!bytes) return tl::unexpected(bytes.error());
      T out;
      std::copy(bytes->begin(), bytes->end(), out.begin());
      return out;
    } else {
      T out{};
      for (auto& slot : out) {
        auto v = read<typename T::value_type>(decoder);
        if (!v) return tl::unexpected(v.error());
        slot = std::move(*v);
      }
      return out;
    }
  } else if constexpr (detail::is_instance<T, std::optional>) {
    detail::Nest nest(decoder);
    if (!nest.ok()) return tl::unexpected(Error::TooDeep);
    auto tag = decoder.u8();
    if (!tag) return tl::unexpected(tag.error());
    if (*tag != 0 && *tag != 1) return tl::unexpected(Error::InvalidOptionTag);
    // Built in place in the result: g++ 12 warns (wrongly) about copying an empty optional's
    // unset payload when one is returned by value.
    tl::expected<T, Error> out(tl::in_place, std::nullopt);
    if (*tag == 1) {
      auto v = read<typename T::value_type>(decoder);
      if (!v) return tl::unexpected(v.error());
      out->emplace(std::move(*v));
    }
    return out;
  } else if constexpr (detail::is_instance<T, std::variant>) {
    detail::Nest nest(decoder);
    if (!nest.ok()) return tl::unexpected(Error::TooDeep);
    auto index = detail::read_index(decoder, std::variant_size_v<T>);
    if (!index) return tl::unexpected(index.error());
    return detail::read_variant<T>(decoder, static_cast<std::size_t>(*index),
                                   std::make_index_sequence<std::variant_size_v<T>>{});
  } else if constexpr (std::is_same_v<T, std::monostate>) {
    return T{};
  } else if constexpr (detail::is_instance<T, std::pair> || detail::is_instance<T, std::tuple>) {
    return detail::read_tuple<T>(decoder, std::make_index_sequence<std::tuple_size_v<T>>{});
  } else if constexpr (detail::Record<T>) {
    detail::Nest nest(decoder);
    if (!nest.ok()) return tl::unexpected(Error::TooDeep);
    T out{};
    if (auto error = detail::read_members(decoder, out.format_fields())) return tl::unexpected(*error);
    return out;
  } else {
    static_assert(detail::unsupported<T>, "type has no compact encoding: declare FORMAT_FIELDS");
  }
}

// The whole encoding of one value; fails only for a string that is not UTF-8 or a
// hand-written codec that reports a failure.
template <typename T>
[[nodiscard]] tl::expected<Bytes, Error> encode(const T& value) {
  Encoder encoder;
  write(encoder, value);
  return std::move(encoder).finish();
}

// One value from the front of `input`; bytes after it are ignored.
template <typename T>
[[nodiscard]] tl::expected<T, Error> decode(std::span<const std::uint8_t> input) {
  Decoder decoder(input);
  return read<T>(decoder);
}

// One value from the front of `input` that must be in its canonical form: the bytes it was
// read from are exactly the bytes it encodes to, so no varint is longer than it needs to be.
// For signed records, whose id and signature should belong to one byte string only.
template <typename T>
[[nodiscard]] tl::expected<T, Error> decode_canonical(std::span<const std::uint8_t> input) {
  Decoder decoder(input);
  auto value = read<T>(decoder);
  if (!value) return value;
  auto again = encode(*value);
  const auto read_bytes = input.first(decoder.consumed());
  if (!again || !std::equal(again->begin(), again->end(), read_bytes.begin(), read_bytes.end())) {
    return tl::unexpected(Error::NotCanonical);
  }
  return value;
}

}  // namespace format
