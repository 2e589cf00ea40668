// The typed strict reader, and the writer, that every settings record uses.
//
// A record describes its fields once, in declaration order, as a table of `FieldSpec`s; that
// table serves both the object form (keys) and the positional array form, and writing: a new
// key is one line of its table. Values are converted
// by the `read_value` overloads: texts only from strings, booleans only from true/false,
// integers only from JSON integers (no fraction or exponent) within range, never null unless
// the field is an optional boolean. The first error ends the read and carries the key path.
#pragma once

#include "json_text.hpp"
#include "pyrn_config/json_error.hpp"

#include <tl/expected.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace pyrn_config::detail {

struct ReadContext {
  // Set when the value came from JSON text: repeated keys of record objects are then errors.
  const DuplicateKeys* duplicates{nullptr};
};

using ReadResult = tl::expected<void, JsonError>;

[[nodiscard]] JsonError invalid_type(const Json& found, std::string_view expected);
[[nodiscard]] JsonError out_of_range(std::string_view expected);
[[nodiscard]] JsonError invalid_length(std::size_t length, std::string_view expected);
[[nodiscard]] JsonError duplicate_field(std::string_view key);

// Prefixes the error's path with a key or an index.
[[nodiscard]] JsonError within_key(JsonError error, std::string_view key);
[[nodiscard]] JsonError within_index(JsonError error, std::size_t index);

ReadResult read_value(const Json& value, std::string& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, bool& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, std::optional<bool>& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, std::uint8_t& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, std::uint32_t& out, const ReadContext& ctx);
ReadResult read_value(const Json& value, std::uint64_t& out, const ReadContext& ctx);

template <class T>
ReadResult read_value(const Json& value, std::vector<T>& out, const ReadContext& ctx) {
  if (!value.is_array()) return tl::unexpected(invalid_type(value, "a sequence"));
  const auto& elements = value.get_ref<const Json::array_t&>();
  std::vector<T> list;
  list.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    T element{};
    if (auto r = read_value(elements[i], element, ctx); !r) {
      return tl::unexpected(within_index(std::move(r.error()), i));
    }
    list.push_back(std::move(element));
  }
  out = std::move(list);
  return {};
}

template <class V>
ReadResult read_value(const Json& value, std::map<std::string, V>& out, const ReadContext& ctx) {
  if (!value.is_object()) return tl::unexpected(invalid_type(value, "a map"));
  // A map keeps the last of repeated keys, which is what the tree already holds.
  std::map<std::string, V> map;
  for (const auto& [key, member] : value.get_ref<const Json::object_t&>()) {
    V element{};
    if (auto r = read_value(member, element, ctx); !r) {
      return tl::unexpected(within_key(std::move(r.error()), key));
    }
    map.emplace(key, std::move(element));
  }
  out = std::move(map);
  return {};
}

// Writing one value. Records have `write_value` overloads of their own (sections.hpp), found
// through the context argument wherever a template writes a list or map of them.
struct WriteContext {};

inline Json write_value(const std::string& v, WriteContext) { return v; }
inline Json write_value(bool v, WriteContext) { return v; }
inline Json write_value(std::uint8_t v, WriteContext) { return static_cast<std::uint64_t>(v); }
inline Json write_value(std::uint32_t v, WriteContext) { return static_cast<std::uint64_t>(v); }
inline Json write_value(std::uint64_t v, WriteContext) { return v; }
inline Json write_value(double v, WriteContext) { return v; }

// A type the writer knows; an optional one is written as its value when set.
template <class T>
concept Writable = requires(const T& v) { write_value(v, WriteContext{}); };
template <class T>
concept WritableOptional = requires(const T& v) {
  v.has_value();
  requires Writable<typename T::value_type>;
};

template <class T>
  requires Writable<T>
Json write_value(const std::vector<T>& list, WriteContext ctx) {
  Json out = Json::array();  // an empty list is still a list
  for (const T& element : list) out.push_back(write_value(element, ctx));
  return out;
}

template <class V>
  requires Writable<V>
Json write_value(const std::map<std::string, V>& map, WriteContext ctx) {
  Json out = Json::object();  // an empty map is still an object
  for (const auto& [key, element] : map) out[key] = write_value(element, ctx);
  return out;
}

// When a field is written: always, or only when it holds something. An optional field is
// written only when it is set, whatever this says.
enum class Written : std::uint8_t { Always, WhenNotEmpty };

template <Written W, class T>
void write_member(Json& object, std::string_view key, const T& value) {
  if constexpr (WritableOptional<T>) {
    if (value) object[std::string(key)] = write_value(*value, WriteContext{});
  } else {
    if constexpr (W == Written::WhenNotEmpty) {
      if (value.empty()) return;
    }
    object[std::string(key)] = write_value(value, WriteContext{});
  }
}

// `write` is null for a field of a type the writer does not know (records that keep their own
// writer, such as the recording clock's); `write_record` needs every field writable.
template <class R>
struct FieldSpec {
  std::string_view key;
  ReadResult (*read)(const Json& value, R& out, const ReadContext& ctx);
  void (*write)(Json& object, std::string_view key, const R& in);
};



template <class M>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
  using Record = R;
};

// A field stored in the record member `Member`.
template <auto Member, Written W = Written::Always>
constexpr FieldSpec<typename MemberOf<decltype(Member)>::Record> field(std::string_view key) {
  using R = typename MemberOf<decltype(Member)>::Record;
  using T = std::remove_cvref_t<decltype(std::declval<const R&>().*Member)>;
  void (*write)(Json&, std::string_view, const R&) = nullptr;
  if constexpr (Writable<T> || WritableOptional<T>) {
    write = [](Json& object, std::string_view k, const R& in) { write_member<W>(object, k, in.*Member); };
  }
  return {key,
          [](const Json& value, R& out, const ReadContext& ctx) { return read_value(value, out.*Member, ctx); },
          write};
}

// A field stored in member `Inner` of the record's member `Outer` (a flattened sub-record).
template <auto Outer, auto Inner>
constexpr FieldSpec<typename MemberOf<decltype(Outer)>::Record> flat_field(std::string_view key) {
  using R = typename MemberOf<decltype(Outer)>::Record;
  return {key,
          [](const Json& value, R& out, const ReadContext& ctx) {
            return read_value(value, (out.*Outer).*Inner, ctx);
          },
          [](Json& object, std::string_view k, const R& in) {
            write_member<Written::Always>(object, k, (in.*Outer).*Inner);
          }};
}

// The record as an object of its fields (keys sorted, as the JSON objects here keep them).
template <class R, std::size_t N>
Json write_record(const R& in, const std::array<FieldSpec<R>, N>& fields) {
  Json object = Json::object();
  for (const auto& f : fields) {
    if (f.write != nullptr) f.write(object, f.key, in);
  }
  return object;
}

enum class Forms : std::uint8_t { ObjectOrArray, ObjectOnly };

// Reads `value` into `out`, which holds the values of missing keys beforehand.
template <class R, std::size_t N>
ReadResult read_record(const Json& value, R& out, const std::array<FieldSpec<R>, N>& fields,
                       std::string_view expectation, const ReadContext& ctx,
                       Forms forms = Forms::ObjectOrArray) {
  if (value.is_object()) {
    const auto& object = value.get_ref<const Json::object_t&>();
    if (ctx.duplicates != nullptr) {
      if (const auto* repeated = ctx.duplicates->find(object)) {
        for (const std::string& key : *repeated) {
          for (const auto& f : fields) {
            if (f.key == key) return tl::unexpected(duplicate_field(key));
          }
        }
      }
    }
    for (const auto& [key, member] : object) {
      for (const auto& f : fields) {
        if (f.key != key) continue;
        if (auto r = f.read(member, out, ctx); !r) {
          return tl::unexpected(within_key(std::move(r.error()), key));
        }
        break;
      }
    }
    return {};
  }
  if (value.is_array() && forms == Forms::ObjectOrArray) {
    const auto& elements = value.get_ref<const Json::array_t&>();
    if (elements.size() > N) {
      return tl::unexpected(invalid_length(elements.size(), "fewer elements in array"));
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (auto r = fields[i].read(elements[i], out, ctx); !r) {
        return tl::unexpected(within_key(std::move(r.error()), fields[i].key));
      }
    }
    return {};
  }
  return tl::unexpected(invalid_type(value, expectation));
}

}  // namespace pyrn_config::detail
