// Per-user folders of the XDG base-directory rules.
//
// Every call reads the environment afresh, so a test (or a user) that changes XDG_* or HOME
// is seen at once. A relative XDG_* value is ignored, as the rules require.
#pragma once

#include <filesystem>
#include <optional>

namespace dirs {

// $HOME when set and non-empty.
[[nodiscard]] std::optional<std::filesystem::path> home();
// $XDG_DATA_HOME, else $HOME/.local/share.
[[nodiscard]] std::optional<std::filesystem::path> data_home();
// $XDG_CONFIG_HOME, else $HOME/.config.
[[nodiscard]] std::optional<std::filesystem::path> config_home();
// $XDG_STATE_HOME, else $HOME/.local/state.
[[nodiscard]] std::optional<std::filesystem::path> state_home();

}  // namespace dirs
