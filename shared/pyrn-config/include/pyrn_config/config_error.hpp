// The failure of saving (and watching) the settings.
#pragma once

#include "pyrn_config/json_error.hpp"

#include <cstdint>
#include <string>
#include <system_error>

namespace pyrn_config {

enum class ConfigErrorKind : std::uint8_t {
  NoDirs,  // no per-user configuration folder is known
  Io,      // an input/output error, in `io`
  Json,    // a JSON error, its text in `detail`
  Watch,   // a change-notifier error, its text in `detail`
};

struct ConfigError {
  ConfigErrorKind kind{ConfigErrorKind::NoDirs};
  std::error_code io;
  std::string detail;

  [[nodiscard]] static ConfigError no_dirs();
  [[nodiscard]] static ConfigError from_io(std::error_code error);
  [[nodiscard]] static ConfigError from_json(const JsonError& error);
  [[nodiscard]] static ConfigError from_watch(std::string text);

  // The display text: a fixed sentence for NoDirs, "io: <error>", "json: <error>" or
  // "notify: <error>".
  [[nodiscard]] std::string text() const;

  bool operator==(const ConfigError&) const = default;
};

}  // namespace pyrn_config
