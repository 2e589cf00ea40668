/*
 * Turns time into a whole drift step, or into nothing when drift is off, the power source says no
 * or the clock is unusable. The step comes from the gradient wobble if the config follows the
 * gradient, otherwise from the clock's place in a cycle of theme_drift_hours. DriftSources passes
 * power, gradient time and clock as callables, so the choice can run on other inputs. The process
 * shares one last_step for noticing a new step.
 */
#include "pyrn_config/deriva.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "new_step.hpp"
#include "pyrn_config/acento.hpp"
#include "pyrn_config/config.hpp"
#include "pyrn_config/reloj.hpp"

namespace pyrn_config {
namespace {

// Keeps the two kinds of step apart: clock steps run from 0 to 719, while a wobble within ±36
// degrees gives 99928 to 100072.
constexpr std::uint32_t WOBBLE_STEP_BASE = 100000;

std::atomic<std::uint32_t> last_step{detail::NO_STEP};

std::optional<std::uint64_t> seconds_since_epoch() {
  const auto desde = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 would wrap to a huge unsigned number.
  if (desde.count() < 0) return std::nullopt;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(desde).count());
}

}  // namespace

std::uint32_t paso_de_deriva(std::uint64_t seconds, std::uint32_t hours) noexcept {
  // Zero hours count as one, which avoids a modulo by zero; the 64-bit product cannot overflow.
  const std::uint64_t ciclo = std::uint64_t{std::max<std::uint32_t>(hours, 1)} * 3600;
  // Multiplying before dividing keeps the fraction. With 24 hours a step lasts 120 seconds, so
  // 3600 seconds into the cycle is step 30.
  return static_cast<std::uint32_t>((seconds % ciclo) * 720 / ciclo);
}

std::uint32_t paso_del_giro(float degrees) noexcept {
  // Twice a half-degree angle is whole. The wobble stays within ±36 degrees; the clamp only
  // keeps a non-finite angle from an undefined conversion, and not-a-number counts as 0.
  const float medios =
      std::isnan(degrees) ? 0.0f : std::clamp(std::round(degrees * 2.0f), -1e5f, 1e5f);
  // An angle of -12.5 degrees gives -25 half degrees and so step 99975.
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(WOBBLE_STEP_BASE) +
                                    static_cast<std::int64_t>(medios));
}

DriftSources DriftSources::system() {
  return {.en_corriente = [] { return pyrn_config::en_corriente(); },
          .tiempo_del_gradiente =
              [](const PyrnConfig& config) { return reloj::tiempo_del_gradiente(config); },
          .epoch_seconds = seconds_since_epoch};
}

std::optional<std::uint32_t> paso_de_deriva_con(const PyrnConfig& config,
                                                const DriftSources& fuentes) {
  if (!config.theme_drift) return std::nullopt;
  if (!fuentes.en_corriente()) return std::nullopt;
  if (sigue_al_gradiente(config)) {
    return paso_del_giro(giro_del_gradiente(fuentes.tiempo_del_gradiente(config)));
  }
  const auto segundos = fuentes.epoch_seconds();
  if (!segundos) return std::nullopt;
  return paso_de_deriva(*segundos, config.theme_drift_hours);
}

std::optional<std::uint32_t> paso_de_deriva_ahora(const PyrnConfig& config) {
  return paso_de_deriva_con(config, DriftSources::system());
}

bool deriva_paso_nuevo(const PyrnConfig& config) {
  return detail::record_step(last_step, paso_de_deriva_ahora(config));
}

}  // namespace pyrn_config
