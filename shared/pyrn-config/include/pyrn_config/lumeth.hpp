// The `lumeth` section: two switches, both on unless the settings say otherwise.
#pragma once

namespace pyrn_config {

struct LumethSettings {
  bool reactiva{true};
  bool titila_idle{true};

  bool operator==(const LumethSettings&) const = default;
};

}  // namespace pyrn_config
