// Clock and gradient times derived from the state and the real time.
#include <algorithm>
#include <chrono>

#include "pyrn_config/config.hpp"
#include "pyrn_config/reloj.hpp"

namespace pyrn_config::reloj {

double reloj_real() {
  const auto desde = std::chrono::system_clock::now().time_since_epoch();
  // A system clock set before 1970 reads as 0 instead of a negative time.
  if (desde.count() < 0) return 0.0;
  return std::chrono::duration<double>(desde).count();
}

double reloj_ahora() {
  const RelojDeGrabacion estado = reloj_de_grabacion();
  const double real = reloj_real();
  // The shown clock moves at real pace from its start: with real_inicio 1000 and hora_inicio 500,
  // a real time of 1010 gives 510.
  return estado.grabando ? real - estado.real_inicio + estado.hora_inicio : real;
}

double velocidad_del_escritorio(const PyrnConfig& config) {
  // Hundredths become a factor: 250 gives 2.5, and anything above 1000 stays at 10.
  return static_cast<double>(std::min<std::uint32_t>(config.accent_gradient_speed, 1000)) / 100.0;
}

double gradiente_en(const RelojDeGrabacion& estado, const PyrnConfig& config, double t) {
  // At t equal to real_inicio this is exactly gradiente_inicio, so a recording starts without a
  // jump.
  if (estado.grabando) return (t - estado.real_inicio) * estado.velocidad + estado.gradiente_inicio;
  return t * velocidad_del_escritorio(config);
}

double tiempo_del_gradiente(const PyrnConfig& config) {
  return gradiente_en(reloj_de_grabacion(), config, reloj_real());
}

std::uint32_t arco_del_gradiente(const PyrnConfig& config) {
  const RelojDeGrabacion estado = reloj_de_grabacion();
  // An arco of 0 counts as unset, and the configured span applies even while recording.
  if (estado.grabando && estado.arco != 0) return estado.arco;
  return config.accent_gradient_span;
}

}  // namespace pyrn_config::reloj
