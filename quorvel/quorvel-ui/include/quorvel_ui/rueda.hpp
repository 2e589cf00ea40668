// The wheel policy seeded from the shared settings and kept current by their watcher, unless
// the desktop applies the user's wheel sense itself.
#pragma once

#include <quorvel_entrada/entrada.hpp>

#include <optional>
#include <string_view>

// Only named here: the settings' header brings the JSON library with it.
namespace pyrn_config {
struct PyrnConfig;
}

namespace quorvel_ui {

// Whether an XDG_CURRENT_DESKTOP value names the family's own desktop: one of its
// colon-separated entries, trimmed, equals "tolsen" in any ASCII case.
[[nodiscard]] bool la_sesion_ya_aplica_la_rueda(std::optional<std::string_view> desktop);
[[nodiscard]] bool la_sesion_ya_aplica_la_rueda();

[[nodiscard]] quorvel_entrada::PoliticaRueda de_config(const pyrn_config::PyrnConfig& config);

// Once per process: classic for both sources on the family's desktop; otherwise the
// settings' policy, refreshed by a watcher that lives (never joined) until the process ends.
// A watcher that cannot start is dropped silently.
void sembrar_politica_rueda();

}  // namespace quorvel_ui
