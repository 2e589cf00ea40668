// One directory watcher per settings file: the file's folder watched without descending,
// letting through only creations, modifications and removals of that file.
#pragma once

#include "fswatch/fswatch.hpp"
#include "pyrn_config/config_error.hpp"
#include "watch/canal.hpp"

#include <tl/expected.hpp>

#include <filesystem>
#include <system_error>

namespace pyrn_config::detail {

enum class CapaError : int {
  SinPadre = 1,  // kind "other": "config path sin parent"
  Ausente,       // kind "not found": "directorio de capa de sistema ausente"
};

[[nodiscard]] std::error_code make_error_code(CapaError error) noexcept;

enum class CrearCarpeta : std::uint8_t { No, Si };

[[nodiscard]] tl::expected<fswatch::Watcher, ConfigError> spawn_layer_watcher(
    const std::filesystem::path& path, Emisor emisor, CrearCarpeta crear);

// The change handler for one file (or, without a name, for every entry).
[[nodiscard]] fswatch::Handler manejador(std::optional<std::filesystem::path> nombre,
                                         Emisor emisor);

}  // namespace pyrn_config::detail
