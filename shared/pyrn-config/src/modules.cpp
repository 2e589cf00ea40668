#include "pyrn_config/config.hpp"

namespace pyrn_config {

bool PyrnConfig::module_enabled(std::string_view app) const {
  auto it = modules.find(std::string(app));
  return it == modules.end() || it->second;
}

void PyrnConfig::toggle_module(std::string_view app) {
  // A missing entry counted as on, so toggling it turns it off.
  auto [it, inserted] = modules.try_emplace(std::string(app), false);
  if (!inserted) it->second = !it->second;
}

}  // namespace pyrn_config
