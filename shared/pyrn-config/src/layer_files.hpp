// Reading settings files: bytes, then one JSON value, with the library's warnings.
#pragma once

#include "pyrn_config/json_error.hpp"
#include "pyrn_config/load.hpp"

#include <tl/expected.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace pyrn_config::detail {

inline constexpr const char* LOG_TARGET = "pyrn_config";

// Settings files larger than this are refused as unreadable: no settings come near it, and
// reading more would only cost the time and memory of whatever was put there.
inline constexpr std::size_t MAX_FILE_BYTES = 4 * 1024 * 1024;

// The whole file; none when it does not exist. It must be a regular file (a FIFO, a device or a
// folder is an error, and is never waited on) of at most MAX_FILE_BYTES.
[[nodiscard]] tl::expected<std::optional<std::string>, std::error_code> read_file(
    const std::filesystem::path& path);

// Reports "pyrn-config: read failed" / "pyrn-config: parse failed" with `path` and `error`.
void warn_read_failed(const std::filesystem::path& path, const std::error_code& error);
void warn_parse_failed(const std::filesystem::path& path, const JsonError& error);

// One layer file as a plain JSON value (a repeated key keeps its later value). None when the
// file is absent or bad; a bad file is warned about and, if `problems` is given, noted there.
[[nodiscard]] std::optional<Json> read_layer_value(const std::filesystem::path& path,
                                                   std::vector<LoadProblem>* problems);

// The merge behind efectiva_hasta, noting bad files in `problems` when given.
[[nodiscard]] Json effective_until(std::optional<ConfigLayer> hasta,
                                   std::vector<LoadProblem>* problems);

}  // namespace pyrn_config::detail
