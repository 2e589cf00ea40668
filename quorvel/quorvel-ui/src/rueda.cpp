/*
 * Sets the wheel direction for mouse and touchpad, once per process. When the desktop session
 * already applies it, both are fixed to classic so that it is not applied twice, and the
 * configuration is not even loaded. Otherwise the configuration decides, and a watcher applies it
 * again with each configuration it delivers.
 */
#include "quorvel_ui/rueda.hpp"

#include <pyrn_config/config.hpp>
#include <pyrn_config/config_watcher.hpp>
#include <quorvel_hal/environment.hpp>
#include <unicode/white_space.hpp>

#include <memory>
#include <mutex>

namespace quorvel_ui {
namespace {

// Folds ASCII letters only; other bytes must match exactly.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

void aplicar(const pyrn_config::PyrnConfig& config) {
  quorvel_entrada::PoliticaRueda p = de_config(config);
  quorvel_entrada::fijar_politica_rueda(p.raton, p.touchpad);
}

}  // namespace

// Looks for a whole entry in a colon-separated list: "foo: Tolsen" matches, "tolsen-x" does not.
bool la_sesion_ya_aplica_la_rueda(std::optional<std::string_view> desktop) {
  if (!desktop) return false;
  std::string_view rest = *desktop;
  while (true) {
    std::size_t colon = rest.find(':');
    // Without a colon, substr(0, npos) takes all that remains, so the last entry is tested before
    // the loop ends.
    std::string_view entry = unicode::trim(rest.substr(0, colon));
    if (!entry.empty() && equals_ignoring_case(entry, "tolsen")) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

bool la_sesion_ya_aplica_la_rueda() {
  return la_sesion_ya_aplica_la_rueda(quorvel_hal::read_variable("XDG_CURRENT_DESKTOP"));
}

quorvel_entrada::PoliticaRueda de_config(const pyrn_config::PyrnConfig& config) {
  using quorvel_entrada::SentidoRueda;
  return {
    .raton = config.entrada.raton_natural() ? SentidoRueda::Natural : SentidoRueda::Clasico,
    .touchpad = config.entrada.touchpad_natural() ? SentidoRueda::Natural : SentidoRueda::Clasico,
  };
}

void sembrar_politica_rueda() {
  static std::once_flag once;
  // Concurrent callers wait here until the policy is set; if the body throws, the next call tries
  // again.
  std::call_once(once, [] {
    using quorvel_entrada::SentidoRueda;
    if (la_sesion_ya_aplica_la_rueda()) {
      quorvel_entrada::fijar_politica_rueda(SentidoRueda::Clasico, SentidoRueda::Clasico);
      return;
    }
    // Applied before the watcher is started, so the policy holds even when no watcher can be had.
    aplicar(pyrn_config::PyrnConfig::load());
    auto watcher = pyrn_config::ConfigWatcher::spawn([](pyrn_config::PyrnConfig config) { aplicar(config); });
    if (!watcher) return;
    // Kept for the rest of the process: never stopped, never destroyed (its threads are not
    // joined and may still call back while statics are torn down).
    static auto* kept = new pyrn_config::ConfigWatcher(std::move(*watcher));
    (void)kept;
  });
}

}  // namespace quorvel_ui
