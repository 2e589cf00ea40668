// Steps the window and raw surfaces share.
#pragma once

#include "quorvel_hal/surface.hpp"

namespace quorvel_hal::detail {

[[nodiscard]] SurfaceError error_of(SurfaceErrorKind kind, std::string texto = {});
// "la superficie no expone formatos (…)" for an adapter whose surface offers no format.
[[nodiscard]] std::string no_formats_line(const gpu::AdapterInfo& info);
[[nodiscard]] Frame frame_from(gpu::SurfaceTexture texture, const Intermediate& a, const Intermediate& b,
                             const gpu::SurfaceConfiguration& config);
// Draws the frame's intermediate A into its image in one command buffer, and submits it.
void blit(const Hal& hal, const gpu::TextureBlitter& blitter, const Frame& frame, const std::string& label);
// Skips presenting when the device-lost flag is up (with its line); true when skipped.
[[nodiscard]] bool skip_if_lost(bool& device_lost);

}  // namespace quorvel_hal::detail
