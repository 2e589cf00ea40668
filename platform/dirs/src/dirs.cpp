#include "dirs/dirs.hpp"

#include <cstdlib>

namespace dirs {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  std::filesystem::path p(v);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

std::optional<std::filesystem::path> xdg(const char* name, const char* fallback) {
  if (auto p = absolute_env(name)) return p;
  if (auto h = home()) return *h / fallback;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> home() {
  const char* v = std::getenv("HOME");
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::filesystem::path(v);
}

std::optional<std::filesystem::path> data_home() { return xdg("XDG_DATA_HOME", ".local/share"); }
std::optional<std::filesystem::path> config_home() { return xdg("XDG_CONFIG_HOME", ".config"); }
std::optional<std::filesystem::path> state_home() { return xdg("XDG_STATE_HOME", ".local/state"); }

}  // namespace dirs
