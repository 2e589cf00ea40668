// Steps the window and raw surfaces share.
#pragma once

#include "quorvel_hal/surface.hpp"

namespace quorvel_hal::detail {

[[nodiscard]] SurfaceError error_of(SurfaceErrorKind kind, std::string texto = {});
// "la superficie no expone formatos (…)" for an adapter whose surface offers no format.
[[nodiscard]] std::string no_formats_line(const gpu::AdapterInfo& info);
[[nodiscard]] Frame frame_from(gpu::SurfaceTexture texture, std::shared_ptr<Intermediates> intermediates,
                             const gpu::SurfaceConfiguration& config);
// Skips presenting when the device-lost flag is up (with its line); true when skipped.
[[nodiscard]] bool skip_if_lost(bool& device_lost);
// Draws the frame's intermediate A into its image in one command buffer, submits it and
// presents the image, unless the device is lost before or after the draw; the blitter is made
// for the swap chain's format on first use.
void draw_and_present(const Hal& hal, gpu::TextureBlitter& blitter, Frame frame,
                      const gpu::SurfaceConfiguration& config, const std::string& label, bool& device_lost);

}  // namespace quorvel_hal::detail
