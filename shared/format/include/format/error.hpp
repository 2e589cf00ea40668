// Why decoding (or, for text that is not UTF-8, encoding) a value failed.
//
// The display text of each error is fixed; record layers that wrap this codec put it behind
// their own prefix.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace format {

enum class Error : std::uint8_t {
  UnexpectedEnd,     // the input ends inside the value
  InvalidBool,       // a boolean byte other than 0 or 1
  VarintTooLong,     // a varint that does not end within the bytes its width allows
  VarintOverflow,    // a varint whose value does not fit its width
  InvalidUtf8,       // a string that is not well-formed UTF-8
  InvalidOptionTag,  // an option tag other than 0 or 1
  UnknownVariant,    // a variant or enumerator index outside the type
  TooDeep,           // nesting deeper than a decoder accepts
  InvalidValue,      // rejected by a hand-written codec
  NotCanonical,      // read by a reader that takes only the canonical bytes of a value, which these are not
};

[[nodiscard]] std::string_view to_string(Error error);
std::ostream& operator<<(std::ostream& out, Error error);

}  // namespace format
