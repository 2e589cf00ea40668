// The JSON value type of the settings tree and the error of every settings reader.
//
// `Json` keeps each object's members sorted by key in ascending byte order, which is the
// order in which settings files are written. A `JsonError` says what kind of problem was met
// and where (a key path for a value of the wrong shape, a line and column for bad JSON text);
// it never quotes the offending content, because settings may hold credentials.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace pyrn_config {

using Json = nlohmann::json;

struct JsonError {
  std::string message;  // what went wrong, for example "invalid type: null, expected a string"
  std::string path;     // where in the value ("ai.llm.model", "accents[2]"); empty for the top

  // The message followed by " at <path>" when there is a path.
  [[nodiscard]] std::string text() const;

  bool operator==(const JsonError&) const = default;
};

}  // namespace pyrn_config
