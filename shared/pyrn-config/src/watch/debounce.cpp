#include "watch/debounce.hpp"

#include "pyrn_config/acento.hpp"
#include "pyrn_config/deriva.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace pyrn_config::detail {
namespace {

using std::chrono::nanoseconds;

nanoseconds segundos(double s) {
  return nanoseconds{static_cast<std::int64_t>(std::llround(s * 1e9))};
}

void llamar(const std::function<void(PyrnConfig)>& callback, const PyrnConfig& config) {
  try {
    callback(config);
  } catch (...) {
    // The watcher keeps running; the next change calls back again.
  }
}

}  // namespace

FuentesDelBucle FuentesDelBucle::reales(Receptor receptor) {
  auto compartido = std::make_shared<Receptor>(std::move(receptor));
  return {.recibir = [compartido](std::optional<nanoseconds> limite) {
            return compartido->recibir(limite);
          },
          .cargar = [] { return PyrnConfig::load(); },
          .paso = [](const PyrnConfig& config) { return paso_de_deriva_ahora(config); },
          .reloj = [] { return reloj::reloj_de_grabacion(); }};
}

std::optional<nanoseconds> limite_de_espera(
    const PyrnConfig& config, const std::function<reloj::RelojDeGrabacion()>& reloj) {
  if (!config.theme_drift) return std::nullopt;
  if (sigue_al_gradiente(config)) {
    const reloj::RelojDeGrabacion estado = reloj();
    const double grabacion = estado.grabando ? estado.velocidad : 0.0;
    const double escritorio = reloj::velocidad_del_escritorio(config);
    const double v = std::isnan(grabacion) ? escritorio : std::max(escritorio, grabacion);
    return segundos(std::max(0.25, 1.5 / std::max(v, 1.0)));
  }
  const std::uint64_t medio_paso =
      std::uint64_t{std::max<std::uint32_t>(config.theme_drift_hours, 1)} * 5 / 2;
  const auto tope = std::chrono::duration_cast<std::chrono::seconds>(ESPERA_MAXIMA);
  const auto espera = std::min<std::uint64_t>(medio_paso, static_cast<std::uint64_t>(tope.count()));
  return std::chrono::seconds{static_cast<std::int64_t>(espera)};
}

void debounce_loop(FuentesDelBucle fuentes, std::function<void(PyrnConfig)> callback) {
  PyrnConfig actual = fuentes.cargar();
  std::optional<std::uint32_t> ultimo = fuentes.paso(actual);
  for (;;) {
    const Recibido recibido = fuentes.recibir(limite_de_espera(actual, fuentes.reloj));
    if (recibido == Recibido::Desconectado) return;
    if (recibido == Recibido::Tiempo) {
      const std::optional<std::uint32_t> paso = fuentes.paso(actual);
      if (paso && (!ultimo || *paso != *ultimo)) llamar(callback, actual);
      ultimo = paso;
      continue;
    }
    // A change: let the burst settle, then reload once.
    for (;;) {
      const Recibido siguiente = fuentes.recibir(PERIODO_DE_CALMA);
      if (siguiente == Recibido::Desconectado) return;
      if (siguiente == Recibido::Tiempo) break;
    }
    actual = fuentes.cargar();
    ultimo = fuentes.paso(actual);
    llamar(callback, actual);
  }
}

}  // namespace pyrn_config::detail
