/*
 * Supplies the default theme, accent, language, accent colours and module switches, and a default
 * record that is simply a PyrnConfig built with its own initial values.
 */
#include "pyrn_config/config.hpp"

namespace pyrn_config {

std::string default_theme_variant() { return "mirvel"; }
std::string default_accent() { return "gradient"; }
std::string default_lang() { return "es-PE"; }

std::vector<std::string> default_accents() {
  std::vector<std::string> colours;
  colours.reserve(ACCENT_LAYERS.size());
  // One colour per layer in layer order, so the list follows ACCENT_LAYERS.
  for (const AccentLayer& layer : ACCENT_LAYERS) colours.emplace_back(layer.colour);
  return colours;
}

std::map<std::string, bool> default_modules() {
  return {{"tolsen", true}, {"prask", true}, {"venlowe", true},
          {"dorrim", true}, {"zirva", true}, {"veska", true}};
}

PyrnConfig PyrnConfig::defaults() { return PyrnConfig{}; }

}  // namespace pyrn_config
