/*
 * Writes startup milestones with their wall-clock time, and holds two switches, for vsync frames
 * and for the notice before a present. The switches are read once per process, whereas
 * QUORVEL_TIMING is looked up at each milestone.
 */
#include "quorvel_ui/timing.hpp"

#include <first_frame/first_frame.hpp>
#include <quorvel_hal/aviso.hpp>
#include <quorvel_hal/environment.hpp>

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace quorvel_ui {

std::uint64_t epoch_ms() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // A clock set before 1970 gives 0 instead of wrapping to a huge unsigned value.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

void timing_hito(std::string_view nombre) {
  // Set at all, valid or not, counts: the milestones only need to know it is there.
  if (std::getenv("QUORVEL_TIMING") == nullptr) return;
  quorvel_hal::aviso::escribir("[quorvel-timing] {} epoch_ms={}", nombre, epoch_ms());
}

void aviso_error(std::string_view texto) { quorvel_hal::aviso::write_line(texto); }

// Exactly "0", "no" or "off" turn a mode off; unset, empty or "OFF" leave it on.
bool mode_from(std::optional<std::string_view> raw) {
  return !(raw && (*raw == "0" || *raw == "no" || *raw == "off"));
}

bool modo_vsync_activo() {
  static const bool on = mode_from(quorvel_hal::read_variable("QUORVEL_VSYNC_FRAMES"));
  return on;
}

void notificar_present(window::Backend& backend, window::WindowId window) {
  static const bool on = mode_from(quorvel_hal::read_variable("QUORVEL_FRAME_CALLBACK"));
  if (on) backend.pre_present_notify(window);
}

// Can be called after every present: only the first call has an effect.
void timing_primer_present() {
  static std::once_flag once;
  std::call_once(once, [] {
    timing_hito("primer-present");
    first_frame::shown();
  });
}

}  // namespace quorvel_ui
