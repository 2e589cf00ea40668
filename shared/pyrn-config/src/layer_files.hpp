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

// The whole file; none when it does not exist.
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
