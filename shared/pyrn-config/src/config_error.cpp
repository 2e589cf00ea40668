/*
 * Builds one error value for each kind of configuration failure and turns it into a line of text.
 * Each factory fills only the slot that text() reads for its kind: io for Io, detail for Json and
 * Watch, neither for NoDirs.
 */
#include "pyrn_config/config_error.hpp"

namespace pyrn_config {

ConfigError ConfigError::no_dirs() { return {.kind = ConfigErrorKind::NoDirs, .io = {}, .detail = {}}; }

ConfigError ConfigError::from_io(std::error_code error) {
  return {.kind = ConfigErrorKind::Io, .io = error, .detail = {}};
}

// The error is flattened here, so its key path survives only as part of detail.
ConfigError ConfigError::from_json(const JsonError& error) {
  return {.kind = ConfigErrorKind::Json, .io = {}, .detail = error.text()};
}

ConfigError ConfigError::from_watch(std::string text) {
  return {.kind = ConfigErrorKind::Watch, .io = {}, .detail = std::move(text)};
}

std::string ConfigError::text() const {
  switch (kind) {
    case ConfigErrorKind::NoDirs:
      return "esta plataforma no ofrece directorios de proyecto por usuario";
    case ConfigErrorKind::Io: return "io: " + io.message();
    case ConfigErrorKind::Json: return "json: " + detail;
    case ConfigErrorKind::Watch: return "notify: " + detail;
  }
  return detail;
}

}  // namespace pyrn_config
