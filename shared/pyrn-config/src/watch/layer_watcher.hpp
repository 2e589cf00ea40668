// One directory watcher per settings file: the file's folder watched without descending,
// letting through only creations, modifications and removals of that file.
#pragma once

#include "fswatch/fswatch.hpp"
#include "pyrn_config/config_error.hpp"
#include "watch/channel.hpp"

#include <tl/expected.hpp>

#include <filesystem>
#include <system_error>

namespace pyrn_config::detail {

enum class LayerError : int {
  NoParent = 1,  // kind "other": "config path sin parent"
  Missing,       // kind "not found": "directorio de capa de sistema ausente"
};

[[nodiscard]] std::error_code make_error_code(LayerError error) noexcept;

enum class CreateFolder : std::uint8_t { No, Yes };

[[nodiscard]] tl::expected<fswatch::Watcher, ConfigError> spawn_layer_watcher(
    const std::filesystem::path& path, Sender emisor, CreateFolder crear);

// The change handler for one file (or, without a name, for every entry).
[[nodiscard]] fswatch::Handler file_handler(std::optional<std::filesystem::path> nombre,
                                            Sender emisor);

}  // namespace pyrn_config::detail
