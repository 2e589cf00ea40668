// Theme drift: a slowly changing step number that tells a drifting theme when to redraw.
//
// Clock drift cuts a cycle of `theme_drift_hours` into 720 steps (0..719) of real time. When
// the accent follows the gradient, the step is 100000 plus twice the gradient's wobble angle in
// half degrees, driven by the recording clock's gradient time. Drift pauses on battery power.
//
// Thread safety: every function may be called from any thread. The power-source cache and the
// last step seen by `deriva_paso_nuevo` are process-wide and never reset.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace pyrn_config {

struct PyrnConfig;

// The clock-drift step at `seconds` since the epoch for a cycle of `hours` (at least 1).
[[nodiscard]] std::uint32_t paso_de_deriva(std::uint64_t seconds, std::uint32_t hours) noexcept;

// The gradient-drift step for an angle in degrees; a non-finite angle counts as 0.
[[nodiscard]] std::uint32_t paso_del_giro(float degrees) noexcept;

// What the drift step reads besides the settings; the real sources by default.
struct DriftSources {
  std::function<bool()> en_corriente;
  std::function<double(const PyrnConfig&)> tiempo_del_gradiente;
  // Whole seconds since the epoch; none when the system clock lies before it.
  std::function<std::optional<std::uint64_t>()> epoch_seconds;

  [[nodiscard]] static DriftSources system();
};

// The drift step now: none while drift is off or the machine runs on battery.
[[nodiscard]] std::optional<std::uint32_t> paso_de_deriva_ahora(const PyrnConfig& config);
[[nodiscard]] std::optional<std::uint32_t> paso_de_deriva_con(const PyrnConfig& config,
                                                              const DriftSources& fuentes);

// Whether the step differs from the one seen at the previous call in this process. The first
// step seen gives false; no step (drift off, battery) gives false and keeps the last one.
[[nodiscard]] bool deriva_paso_nuevo(const PyrnConfig& config);

// Whether the machine runs on mains power, read at most every 10 seconds.
[[nodiscard]] bool en_corriente();
// The same, read afresh from /sys/class/power_supply.
[[nodiscard]] bool en_corriente_ahora();
// The same over a power-supply folder of that layout; an unlistable folder means mains.
[[nodiscard]] bool en_corriente_en(const std::filesystem::path& folder);

// The wobble angle at gradient time `t`, rounded to the nearest half degree.
[[nodiscard]] float giro_del_gradiente(double t) noexcept;
// The angle without rounding.
[[nodiscard]] float giro_continuo(double t) noexcept;
// The rounded and unrounded angles at the recording clock's gradient time now.
[[nodiscard]] float giro_del_gradiente_con(const PyrnConfig& config);
[[nodiscard]] float giro_continuo_con(const PyrnConfig& config);
// `giro_del_gradiente_con` of the effective settings, loaded afresh.
[[nodiscard]] float giro_del_gradiente_ahora();

}  // namespace pyrn_config
