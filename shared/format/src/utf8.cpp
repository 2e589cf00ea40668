/*
 * Tests text for valid UTF-8 through the `unicode` library.
 */
#include "format/utf8.hpp"

#include <unicode/utf8.hpp>

namespace format {

bool is_utf8(std::string_view text) { return unicode::utf8::is_valid(text); }

}  // namespace format
