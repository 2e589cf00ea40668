// Parsing one JSON text into the settings tree.
//
// A SAX pass builds the tree itself so that it can refuse what the settings files must not
// hold (a byte-order mark, a NUL byte, nesting deeper than `MAX_DEPTH`, non-finite numbers) and can note
// every key that an object repeats. The tree keeps the last of repeated keys; the record
// reader decides where a repeat is an error.
#pragma once

#include "pyrn_config/json_error.hpp"

#include <tl/expected.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pyrn_config::detail {

inline constexpr int MAX_DEPTH = 128;

// The keys that each object of a parsed tree held more than once, by object identity. The
// addresses stay valid while the tree is not changed (moving the tree keeps them).
struct DuplicateKeys {
  std::unordered_map<const Json::object_t*, std::vector<std::string>> by_object;

  [[nodiscard]] const std::vector<std::string>* find(const Json::object_t& object) const;
};

struct ParsedText {
  Json value;
  DuplicateKeys duplicates;
};

[[nodiscard]] tl::expected<ParsedText, JsonError> parse_text(std::string_view text);

}  // namespace pyrn_config::detail
