/*
 * Resolves each folder from an environment variable, falling back to a fixed suffix under the home
 * folder. The three XDG functions share one lookup, and with neither a usable variable nor a home
 * the result is empty.
 */
#include "dirs/dirs.hpp"

#include <cstdlib>
#include <string_view>

#include <unicode/utf8.hpp>

namespace dirs {
namespace {

// The view points into the environment's own storage, so callers copy it into a path straight
// away.
std::optional<std::string_view> variable(const char* name, Values values) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  if (values == Values::Unicode && !unicode::utf8::is_valid(v)) return std::nullopt;
  return std::string_view(v);
}

std::optional<std::filesystem::path> xdg(const char* name, const char* fallback, Values values) {
  if (auto v = variable(name, values)) {
    std::filesystem::path p(*v);
    // A relative value falls through to the home folder instead of ending the lookup.
    if (p.is_absolute()) return p;
  }
  if (auto h = home(values)) return *h / fallback;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> home(Values values) {
  // A relative HOME would put the user's folders wherever the program happens to run.
  if (auto v = variable("HOME", values)) {
    std::filesystem::path p(*v);
    if (p.is_absolute()) return p;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> data_home(Values values) { return xdg("XDG_DATA_HOME", ".local/share", values); }
std::optional<std::filesystem::path> config_home(Values values) { return xdg("XDG_CONFIG_HOME", ".config", values); }
std::optional<std::filesystem::path> state_home(Values values) { return xdg("XDG_STATE_HOME", ".local/state", values); }

}  // namespace dirs
