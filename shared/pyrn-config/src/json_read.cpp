/*
 * Converts single JSON values to C++ scalars under strict type rules and builds the errors for
 * values that do not fit. The read_value overloads check the type first and leave `out` alone on
 * failure; the integer ones share read_unsigned. Errors start with an empty path, and the record,
 * map and list readers wrap them from the inside out with within_key and within_index, so the
 * finished path reads from the root.
 */
#include "json_read.hpp"

#include <fmt/format.h>

#include <limits>

namespace pyrn_config::detail {
namespace {

// Both integer types share one word, so a message does not depend on how the tree stores the
// number.
std::string_view kind_of(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "floating point number";
    case Json::value_t::string: return "string";
    case Json::value_t::object: return "map";
    case Json::value_t::array: return "sequence";
    case Json::value_t::binary: return "bytes";
    case Json::value_t::discarded: break;
  }
  return "value";
}

template <class T>
ReadResult read_unsigned(const Json& value, T& out, std::string_view expected) {
  std::uint64_t number = 0;
  // The unsigned test must come first: is_number_integer also accepts unsigned values, and one
  // above the signed 64-bit maximum would not survive get<std::int64_t>.
  if (value.is_number_unsigned()) {
    number = value.get<std::uint64_t>();
  } else if (value.is_number_integer()) {
    const auto signed_number = value.get<std::int64_t>();
    // A negative number has the right type but the wrong range, so it gets the range error, not
    // the type error.
    if (signed_number < 0) return tl::unexpected(out_of_range(expected));
    number = static_cast<std::uint64_t>(signed_number);
  } else {
    // Floats are refused even when whole: 24.0 and 1e2 are not integers here.
    return tl::unexpected(invalid_type(value, expected));
  }
  // For a u8, 255 passes and 256 is refused rather than cut down to 0; for a u64 this test cannot
  // fail.
  if (number > std::numeric_limits<T>::max()) return tl::unexpected(out_of_range(expected));
  out = static_cast<T>(number);
  return {};
}

}  // namespace

JsonError invalid_type(const Json& found, std::string_view expected) {
  return {.message = fmt::format("invalid type: {}, expected {}", kind_of(found), expected),
          .path = {}};
}

JsonError out_of_range(std::string_view expected) {
  return {.message = fmt::format("invalid value: integer out of range, expected {}", expected),
          .path = {}};
}

JsonError invalid_length(std::size_t length, std::string_view expected) {
  return {.message = fmt::format("invalid length {}, expected {}", length, expected), .path = {}};
}

JsonError duplicate_field(std::string_view key) {
  return {.message = fmt::format("duplicate field `{}`", key), .path = {}};
}

// An index follows a key without a dot: "ias" before "[1].model" gives "ias[1].model", while "ai"
// before "lang" gives "ai.lang".
JsonError within_key(JsonError error, std::string_view key) {
  if (error.path.empty()) {
    error.path = std::string(key);
  } else if (error.path.front() == '[') {
    error.path = fmt::format("{}{}", key, error.path);
  } else {
    error.path = fmt::format("{}.{}", key, error.path);
  }
  return error;
}

JsonError within_index(JsonError error, std::size_t index) {
  // Nested lists join directly, so index 0 around "[2]" gives "[0][2]"; a key after an index takes
  // a dot, as in "[1].model".
  error.path = error.path.empty() || error.path.front() == '['
                   ? fmt::format("[{}]{}", index, error.path)
                   : fmt::format("[{}].{}", index, error.path);
  return error;
}

ReadResult read_value(const Json& value, std::string& out, const ReadContext&) {
  if (!value.is_string()) return tl::unexpected(invalid_type(value, "a string"));
  out = value.get_ref<const std::string&>();
  return {};
}

ReadResult read_value(const Json& value, bool& out, const ReadContext&) {
  if (!value.is_boolean()) return tl::unexpected(invalid_type(value, "a boolean"));
  out = value.get<bool>();
  return {};
}

ReadResult read_value(const Json& value, std::optional<bool>& out, const ReadContext&) {
  // Null is a real value here: it clears `out`, whereas a missing key never reaches this function
  // and keeps what the record held.
  if (value.is_null()) {
    out.reset();
    return {};
  }
  if (!value.is_boolean()) return tl::unexpected(invalid_type(value, "a boolean or null"));
  out = value.get<bool>();
  return {};
}

ReadResult read_value(const Json& value, std::uint8_t& out, const ReadContext&) {
  return read_unsigned(value, out, "u8");
}

ReadResult read_value(const Json& value, std::uint32_t& out, const ReadContext&) {
  return read_unsigned(value, out, "u32");
}

ReadResult read_value(const Json& value, std::uint64_t& out, const ReadContext&) {
  return read_unsigned(value, out, "u64");
}

}  // namespace pyrn_config::detail
