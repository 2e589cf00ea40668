/*
 * Builds the paths of the settings files in the "pyrn" folder under the user's configuration home.
 * The folder is looked up on each call, and having no configuration home gives no path. Nothing
 * here checks that a file exists.
 */
#include "pyrn_config/paths.hpp"

#include "dirs/dirs.hpp"
#include "pyrn_config/config.hpp"

namespace pyrn_config {
namespace {

std::optional<std::filesystem::path> in_config_dir(const char* name) {
  auto dir = config_dir();
  if (!dir) return std::nullopt;
  return *dir / name;
}

}  // namespace

std::optional<std::filesystem::path> config_dir() {
  auto base = dirs::config_home();
  if (!base) return std::nullopt;
  return *base / "pyrn";
}

std::optional<std::filesystem::path> user_config_path() { return in_config_dir("config.json"); }
std::optional<std::filesystem::path> credentials_path() { return in_config_dir("credenciales.json"); }
std::optional<std::filesystem::path> context_config_path() { return in_config_dir("context.json"); }

std::optional<std::filesystem::path> PyrnConfig::path() { return user_config_path(); }

std::optional<std::filesystem::path> PyrnConfig::path_for(ConfigLayer layer) {
  switch (layer) {
    // The system layer has no file, so callers see the same empty result as when there is no
    // configuration home.
    case ConfigLayer::System: return std::nullopt;
    case ConfigLayer::User: return user_config_path();
    case ConfigLayer::Context: return context_config_path();
  }
  return std::nullopt;
}

}  // namespace pyrn_config
