// The settings layers, in merge order: a later layer overrides an earlier one.
#pragma once

#include <cstdint>

namespace pyrn_config {

enum class ConfigLayer : std::uint8_t {
  System,   // contributes nothing on this platform; never saved, never watched
  User,     // "config.json", with its secrets in "credenciales.json"
  Context,  // "context.json"
};

}  // namespace pyrn_config
