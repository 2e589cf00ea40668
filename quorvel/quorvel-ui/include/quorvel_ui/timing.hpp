// Start-up milestones and the small presentation switches of the runtime.
//
// QUORVEL_TIMING (read at every milestone; any value, even empty, switches them on) writes
// "[quorvel-timing] <name> epoch_ms=<n>". QUORVEL_VSYNC_FRAMES and QUORVEL_FRAME_CALLBACK are
// read once; only exactly "0", "no" or "off" switch their mode off.
#pragma once

#include <window/event_loop.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvel_ui {

void timing_hito(std::string_view nombre);
// Writes the text as one diagnostic line, nothing added.
void aviso_error(std::string_view texto);

// Whether a mode variable's value leaves its mode on.
[[nodiscard]] bool mode_from(std::optional<std::string_view> raw);
[[nodiscard]] bool modo_vsync_activo();
// Tells the window system a frame is about to be presented, when the frame-callback mode is on.
void notificar_present(window::Backend& backend, window::WindowId window);
// The first call in the process writes the milestone "primer-present". Frames call it right
// after their present has returned, so the milestone never comes before the image does. It
// also lets through the background work that waits for the first frame (first_frame.hpp).
void timing_primer_present();

// Milliseconds since the Unix epoch on the wall clock; 0 before the epoch.
[[nodiscard]] std::uint64_t epoch_ms();

}  // namespace quorvel_ui
