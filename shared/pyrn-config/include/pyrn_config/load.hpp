// Assembling the effective settings from the layers, with or without a report of what went
// wrong on the way.
#pragma once

#include "pyrn_config/config.hpp"
#include "pyrn_config/layer.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace pyrn_config {

// The defaults merged with every layer before `hasta` (all of them when absent). The
// credentials file merges right after the user file and is never a stopping point. Files
// that cannot be read or parsed are left out with a warning. Never fails.
[[nodiscard]] Json efectiva_hasta(std::optional<ConfigLayer> hasta);

enum class LoadProblemKind : std::uint8_t {
  ReadFailed,     // a file exists but could not be read; it was left out
  ParseFailed,    // a file is not valid JSON; it was left out
  InvalidRecord,  // the merged value is no valid record; the default record was used
};

struct LoadProblem {
  LoadProblemKind kind{LoadProblemKind::ReadFailed};
  std::filesystem::path path;  // the file; empty for InvalidRecord
  std::error_code io;          // ReadFailed only
  std::string error;           // the error's text (never file content)
};

struct LoadReport {
  PyrnConfig config;  // exactly what PyrnConfig::load returns
  std::vector<LoadProblem> problems;

  // True when nothing was left out or replaced by defaults.
  [[nodiscard]] bool clean() const noexcept { return problems.empty(); }
};

// PyrnConfig::load, telling the caller whether (and why) it fell back.
[[nodiscard]] LoadReport load_report();

}  // namespace pyrn_config
