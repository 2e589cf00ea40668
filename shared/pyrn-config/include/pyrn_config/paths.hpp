// Where the settings files live: the per-user configuration folder of the application "pyrn"
// ($XDG_CONFIG_HOME/pyrn, else $HOME/.config/pyrn). The folder is looked up afresh on every
// call; none means that no folder is known.
#pragma once

#include <filesystem>
#include <optional>

namespace pyrn_config {

[[nodiscard]] std::optional<std::filesystem::path> config_dir();
[[nodiscard]] std::optional<std::filesystem::path> user_config_path();     // config.json
[[nodiscard]] std::optional<std::filesystem::path> credentials_path();     // credenciales.json
[[nodiscard]] std::optional<std::filesystem::path> context_config_path();  // context.json

}  // namespace pyrn_config
