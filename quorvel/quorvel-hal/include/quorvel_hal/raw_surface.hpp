// A surface over raw window-system handles handed over by a program that embeds the toolkit.
//
// Same intermediates, frames and presentation as the window surface; it keeps the handles to
// recreate its swap-chain surface and prefers premultiplied alpha. The handles are checked
// (present, and of one kind) before anything uses them. UI thread only.
#pragma once

#include "quorvel_hal/surface.hpp"

namespace quorvel_hal {

// First offered of premultiplied, postmultiplied, inherit, automatic; else the first offered
// mode (automatic when none is).
[[nodiscard]] gpu::CompositeAlphaMode alpha_for_layer(const std::vector<gpu::CompositeAlphaMode>& offered);

class RawSurface {
 public:
  [[nodiscard]] static tl::expected<RawSurface, HalError> from_surface(const Hal& hal, gpu::Surface surface,
                                                                       gpu::RawDisplayHandle display,
                                                                       gpu::RawWindowHandle window,
                                                                       std::uint32_t width, std::uint32_t height);

  // A new swap-chain surface from the kept instance and handles, configured; its error text.
  [[nodiscard]] std::optional<std::string> recreate();
  void resize(std::uint32_t width, std::uint32_t height);
  [[nodiscard]] tl::expected<Frame, SurfaceError> acquire();
  void present(Frame frame, const Hal& hal);

  [[nodiscard]] const gpu::SurfaceConfiguration& config() const { return config_; }
  [[nodiscard]] bool device_lost() const { return device_lost_; }
  [[nodiscard]] const gpu::Surface& surface() const { return surface_; }

 private:
  RawSurface() = default;

  gpu::Surface surface_ {};
  gpu::SurfaceConfiguration config_ {};
  gpu::Device device_ {};
  gpu::Instance instance_ {};
  gpu::RawDisplayHandle display_ {};
  gpu::RawWindowHandle window_ {};
  std::shared_ptr<Intermediates> intermediates_ {};
  gpu::TextureBlitter blitter_ {};  // made at the first frame drawn across
  bool device_lost_ { false };
};

static_assert(Surface<RawSurface>);

}  // namespace quorvel_hal
