/*
 * Runs a swap chain on a surface made from raw display and window handles. The factory picks the
 * configuration and stores everything a later repair needs, so acquiring and resizing work without
 * the Hal. Acquired frames share the surface's intermediates, and presenting draws the first of
 * them onto the swap-chain image. A loss noticed while presenting sets device_lost_, after which
 * every acquire fails at once.
 */
#include "quorvel_hal/raw_surface.hpp"

#include <algorithm>

#include "frames.hpp"
#include "quorvel_hal/aviso.hpp"

namespace quorvel_hal {

namespace {

using detail::error_of;

// Surfaces cannot be configured with a zero extent, which a layer may report before it has a size.
std::uint32_t at_least_one(std::uint32_t v) { return v == 0 ? 1 : v; }

}  // namespace

// The outer loop walks the preferences, so the order of the offer does not matter: Inherit
// followed by PostMultiplied still gives PostMultiplied. With no preferred mode on offer the first
// one offered is taken, and Auto for an empty list.
gpu::CompositeAlphaMode alpha_for_layer(const std::vector<gpu::CompositeAlphaMode>& offered) {
  using A = gpu::CompositeAlphaMode;
  for (A preferred : { A::PreMultiplied, A::PostMultiplied, A::Inherit, A::Auto }) {
    if (std::find(offered.begin(), offered.end(), preferred) != offered.end()) {
      return preferred;
    }
  }
  return offered.empty() ? A::Auto : offered.front();
}

// Takes ownership of the surface, which is released on any failure. The native display and window
// must outlive the result, because recreate() uses their handles again.
tl::expected<RawSurface, HalError> RawSurface::from_surface(const Hal& hal, gpu::Surface surface,
                                                            gpu::RawDisplayHandle display, gpu::RawWindowHandle window,
                                                            std::uint32_t width, std::uint32_t height) {
  // Checked first because the handles are stored for later use, beyond the surface already made.
  if (auto problem = gpu::check_raw_handles(display, window)) {
    return tl::unexpected(HalError { .kind = HalErrorKind::CreateSurface, .texto = *problem });
  }
  const gpu::SurfaceCapabilities caps = surface.capabilities(hal.adapter);
  const std::optional<gpu::TextureFormat> format = formato_de_swapchain(caps.formats, "layer");
  if (!format) {
    return tl::unexpected(HalError { .kind = HalErrorKind::CreateSurface, .texto = detail::no_formats_line(hal.adapter.info()) });
  }
  RawSurface out;
  out.config_ = { .usage = gpu::texture_usage::RENDER_ATTACHMENT,
                  .format = *format,
                  .width = at_least_one(width),
                  .height = at_least_one(height),
                  .present_mode = choose_present_mode(caps.present_modes),
                  .alpha_mode = alpha_for_layer(caps.alpha_modes),
                  .desired_maximum_frame_latency = 2 };
  // Configuring comes before the surface is stored, so a returned RawSurface has been configured
  // without a validation error.
  if (auto error = configure_checked(hal.device, surface, out.config_)) {
    return tl::unexpected(HalError { .kind = HalErrorKind::CreateSurface, .texto = *error });
  }
  out.surface_ = std::move(surface);
  out.device_ = hal.device;
  out.instance_ = hal.instance;
  out.display_ = display;
  out.window_ = window;
  out.intermediates_ = std::make_shared<Intermediates>(hal.device, out.config_.width, out.config_.height);
  return out;
}

// Builds a second surface from the stored handles with the current config_. If either step fails,
// surface_ stays as it was and the error text is returned; nullopt means success.
std::optional<std::string> RawSurface::recreate() {
  auto fresh = instance_.create_surface_from_raw(display_, window_);
  if (!fresh) {
    return "create_surface_unsafe: " + fresh.error();
  }
  if (auto error = configure_checked(device_, *fresh, config_)) {
    return error;
  }
  surface_ = std::move(*fresh);  // the old surface is released after the new one exists
  return std::nullopt;
}

void RawSurface::resize(std::uint32_t width, std::uint32_t height) {
  width = at_least_one(width);
  height = at_least_one(height);
  if (width == config_.width && height == config_.height) {
    return;
  }
  // config_ must change before the calls below, since both the configure and recreate() read it.
  // If both fail, that is only logged and the new size stays.
  config_.width = width;
  config_.height = height;
  if (auto e1 = configure_checked(device_, surface_, config_)) {
    if (auto e2 = recreate()) {
      aviso::escribir("quorvel-hal: configure en resize falló ({}); recrear también falló ({})", *e1, *e2);
    } else {
      aviso::escribir("quorvel-hal: surface RECREADA en resize (reconfigure falló: {})", *e1);
    }
  }
  // Frames already handed out keep the old pair alive through their own shared pointer. The new
  // textures are made on first use.
  intermediates_ = std::make_shared<Intermediates>(device_, width, height);
}

// Makes at most two requests with one repair between them. Timeout and occlusion on the first
// request go straight back to the caller as passing conditions.
tl::expected<Frame, SurfaceError> RawSurface::acquire() {
  using S = gpu::SurfaceStatus;
  // The order matters: once device_lost_ is set, the simulated-loss counter no longer advances.
  if (device_lost_ || simulating_loss()) {
    return tl::unexpected(error_of(SurfaceErrorKind::DeviceLost));
  }
  gpu::AcquireResult got = surface_.get_current_texture();
  switch (got.status) {
    case S::Success:
    case S::Suboptimal:
      if (!got.texture) {
        return tl::unexpected(error_of(SurfaceErrorKind::Other, "Validation"));
      }
      return detail::frame_from(std::move(*got.texture), intermediates_, config_);
    case S::Timeout: return tl::unexpected(error_of(SurfaceErrorKind::Timeout));
    case S::Occluded: return tl::unexpected(error_of(SurfaceErrorKind::Occluded));
    case S::Validation: return tl::unexpected(error_of(SurfaceErrorKind::Other, "Validation"));
    // These two leave the switch for the repair below.
    case S::Outdated:
    case S::Lost: break;
  }
  // The cheap repair is tried first; the surface is rebuilt only if reconfiguring fails.
  if (auto e1 = configure_checked(device_, surface_, config_)) {
    if (auto e2 = recreate()) {
      aviso::escribir("quorvel-hal: reconfigurar tras {} falló ({}); recrear también falló ({}) → DeviceLost",
                      gpu::debug_name(got.status), *e1, *e2);
      return tl::unexpected(error_of(SurfaceErrorKind::DeviceLost));
    }
    aviso::escribir("quorvel-hal: surface RECREADA tras {} (reconfigure falló: {})", gpu::debug_name(got.status), *e1);
  }
  // On the second request anything but an image means the stack must be rebuilt.
  got = surface_.get_current_texture();
  if ((got.status != S::Success && got.status != S::Suboptimal) || !got.texture) {
    // device_lost_ is not set here, so another acquire goes through the whole path again.
    return tl::unexpected(error_of(SurfaceErrorKind::DeviceLost));
  }
  return detail::frame_from(std::move(*got.texture), intermediates_, config_);
}

// Consumes the frame. The blitter is made on the first present and kept for later ones, and
// device_lost_ may be set on the way.
void RawSurface::present(Frame frame, const Hal& hal) {
  // Like the window surface: nothing is shown from a lost device.
  detail::draw_and_present(hal, blitter_, std::move(frame), config_, "quorvel-blit-raw", device_lost_);
}

}  // namespace quorvel_hal
