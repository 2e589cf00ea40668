/*
 * Turns change messages and passing time into calls of one callback. The loop blocks in receive
 * for as long as wait_limit allows: a message leads to a settled reload and a call, a timeout only
 * to a check whether the drift step has moved. It ends when the channel disconnects.
 */
#include "watch/debounce.hpp"

#include "pyrn_config/acento.hpp"
#include "pyrn_config/deriva.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace pyrn_config::detail {
namespace {

using std::chrono::nanoseconds;

nanoseconds seconds_of(double s) {
  return nanoseconds{static_cast<std::int64_t>(std::llround(s * 1e9))};
}

void call_back(const std::function<void(PyrnConfig)>& callback, const PyrnConfig& config) {
  try {
    callback(config);
  } catch (...) {
    // The watcher keeps running; the next change calls back again.
  }
}

}  // namespace

LoopSources LoopSources::system(Receiver receptor) {
  // std::function needs a copyable callable and Receiver can only be moved, so the lambda shares
  // it.
  auto compartido = std::make_shared<Receiver>(std::move(receptor));
  return {.receive = [compartido](std::optional<nanoseconds> limite) {
            return compartido->receive(limite);
          },
          .load = [] { return PyrnConfig::load(); },
          .step = [](const PyrnConfig& config) { return paso_de_deriva_ahora(config); },
          .clock = [] { return reloj::reloj_de_grabacion(); }};
}

std::optional<nanoseconds> wait_limit(
    const PyrnConfig& config, const std::function<reloj::RelojDeGrabacion()>& reloj) {
  // Without drift, time alone changes nothing here, so only a message ends the wait.
  if (!config.theme_drift) return std::nullopt;
  if (sigue_al_gradiente(config)) {
    const reloj::RelojDeGrabacion estado = reloj();
    const double grabacion = estado.grabando ? estado.velocidad : 0.0;
    const double escritorio = reloj::velocidad_del_escritorio(config);
    const double v = std::isnan(grabacion) ? escritorio : std::max(escritorio, grabacion);
    // The faster the gradient, the shorter the wait: 1.5 seconds up to speed 1, 0.75 at 2, and
    // 0.25 from 6 upwards.
    return seconds_of(std::max(0.25, 1.5 / std::max(v, 1.0)));
  }
  // Widened to 64 bits before multiplying so that large hour values cannot overflow. The result is
  // in seconds: 24 gives 60, and 0 counts as 1 and gives 2.
  const std::uint64_t medio_paso =
      std::uint64_t{std::max<std::uint32_t>(config.theme_drift_hours, 1)} * 5 / 2;
  const auto tope = std::chrono::duration_cast<std::chrono::seconds>(LONGEST_WAIT);
  const auto espera = std::min<std::uint64_t>(medio_paso, static_cast<std::uint64_t>(tope.count()));
  return std::chrono::seconds{static_cast<std::int64_t>(espera)};
}

void debounce_loop(LoopSources fuentes, std::function<void(PyrnConfig)> callback) {
  PyrnConfig actual = fuentes.load();
  std::optional<std::uint32_t> ultimo = fuentes.step(actual);
  for (;;) {
    const Received recibido = fuentes.receive(wait_limit(actual, fuentes.clock));
    if (recibido == Received::Disconnected) return;
    if (recibido == Received::Timeout) {
      const std::optional<std::uint32_t> paso = fuentes.step(actual);
      // The settings are unchanged here, so the callback runs only when the step differs from the
      // last one seen.
      if (paso && (!ultimo || *paso != *ultimo)) call_back(callback, actual);
      ultimo = paso;
      continue;
    }
    // A change: let the burst settle, then reload once.
    for (;;) {
      // Each further message restarts the settle period, so the reload waits for a quiet stretch.
      const Received siguiente = fuentes.receive(SETTLE_PERIOD);
      if (siguiente == Received::Disconnected) return;
      if (siguiente == Received::Timeout) break;
    }
    actual = fuentes.load();
    // Taken from the new settings, so the next timeout does not report the same step again.
    ultimo = fuentes.step(actual);
    call_back(callback, actual);
  }
}

}  // namespace pyrn_config::detail
