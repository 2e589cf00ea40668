// Per-user folders of the XDG base-directory rules.
//
// Every call reads the environment afresh, so a test (or a user) that changes XDG_* or HOME
// is seen at once. An empty or relative XDG_* value is ignored, as the rules require; an empty
// HOME counts as unset.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace dirs {

// Which values of the variables count: any, or only those that are valid UTF-8 (for callers
// that show or store the path as text); a value that does not count is taken as unset.
enum class Values : std::uint8_t { Any, Unicode };

// $HOME when set, non-empty and absolute; a relative value is taken as unset, as for the XDG ones.
[[nodiscard]] std::optional<std::filesystem::path> home(Values values = Values::Any);
// $XDG_DATA_HOME, else $HOME/.local/share.
[[nodiscard]] std::optional<std::filesystem::path> data_home(Values values = Values::Any);
// $XDG_CONFIG_HOME, else $HOME/.config.
[[nodiscard]] std::optional<std::filesystem::path> config_home(Values values = Values::Any);
// $XDG_STATE_HOME, else $HOME/.local/state.
[[nodiscard]] std::optional<std::filesystem::path> state_home(Values values = Values::Any);

}  // namespace dirs
