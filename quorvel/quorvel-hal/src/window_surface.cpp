// The window surface: swap chain, intermediates, acquisition with repair, presentation; and the
// rebuild of the whole context for a window after a device loss.
#include <fmt/format.h>

#include "context.hpp"
#include "frames.hpp"
#include "quorvel_hal/aviso.hpp"
#include "quorvel_hal/surface.hpp"

namespace quorvel_hal {

// Wording for people; only Other carries its own text. The return after the switch covers values
// outside the enumeration.
std::string display(const SurfaceError& error) {
  switch (error.kind) {
    case SurfaceErrorKind::Lost: return "surface lost";
    case SurfaceErrorKind::Outdated: return "surface outdated";
    case SurfaceErrorKind::OutOfMemory: return "surface out of memory";
    case SurfaceErrorKind::Timeout: return "surface timeout";
    case SurfaceErrorKind::Occluded: return "ventana tapada (no es falla: saltear el cuadro)";
    case SurfaceErrorKind::DeviceLost: return "device lost (full GPU-stack rebuild required)";
    case SurfaceErrorKind::Other: return "surface error: " + error.texto;
  }
  return {};
}

// The bare variant name, for logs, with the text of Other in quotes.
std::string debug(const SurfaceError& error) {
  switch (error.kind) {
    case SurfaceErrorKind::Lost: return "Lost";
    case SurfaceErrorKind::Outdated: return "Outdated";
    case SurfaceErrorKind::OutOfMemory: return "OutOfMemory";
    case SurfaceErrorKind::Timeout: return "Timeout";
    case SurfaceErrorKind::Occluded: return "Occluded";
    case SurfaceErrorKind::DeviceLost: return "DeviceLost";
    case SurfaceErrorKind::Other: return fmt::format("Other(\"{}\")", error.texto);
  }
  return {};
}

namespace detail {

SurfaceError error_of(SurfaceErrorKind kind, std::string texto) {
  return SurfaceError { .kind = kind, .texto = std::move(texto) };
}

std::string no_formats_line(const gpu::AdapterInfo& info) {
  return fmt::format("la superficie no expone formatos (adapter {}/{}): el compositor no la soporta por {} WSI",
                     gpu::debug_name(info.backend), gpu::debug_name(info.device_type), gpu::debug_name(info.backend));
}

// The view is made before the texture is moved into the frame. Width and height come from the
// configuration, not the image, and copy_format() later compares the two. Sharing the
// intermediates keeps them alive if the surface is resized while the frame is out.
Frame frame_from(gpu::SurfaceTexture texture, std::shared_ptr<Intermediates> intermediates,
               const gpu::SurfaceConfiguration& config) {
  Frame frame;
  frame.view = texture.texture.create_view();
  frame.texture = std::move(texture);
  frame.intermediates = std::move(intermediates);
  frame.width = config.width;
  frame.height = config.height;
  return frame;
}

// Copies the process-wide flag into the surface's own. That copy matters because
// recreate_for_window() clears the global one: a surface from the old device must go on reporting
// the loss.
bool skip_if_lost(bool& device_lost) {
  if (!DEVICE_PERDIDO_GLOBAL.load()) {
    return false;
  }
  device_lost = true;
  aviso::escribir("quorvel-hal: device perdido — no presento este frame; DeviceLost en el próximo acquire");
  return true;
}

// Takes the frame by value, so an early return drops it without presenting. The flag is tested
// twice: before any GPU object is made, and again after the submit.
void draw_and_present(const Hal& hal, gpu::TextureBlitter& blitter, Frame frame,
                      const gpu::SurfaceConfiguration& config, const std::string& label, bool& device_lost) {
  // What the draw may make first (its pipeline, an intermediate no frame asked for yet) cannot
  // be made on a lost device, and nothing drawn there is shown.
  if (skip_if_lost(device_lost)) {
    return;
  }
  // The pipeline is needed only by frames drawn on the GPU: a frame copied from the CPU's
  // pixels never comes here.
  if (!blitter.valid()) blitter = gpu::TextureBlitter::create(hal.device, config.format);
  gpu::CommandEncoder encoder = hal.device.create_command_encoder(label);
  // Only the first intermediate is shown, so a frame's final picture has to end up there. If
  // nobody asked for it yet, it is created by this call.
  blitter.copy(hal.device, encoder, frame.intermediate_a(), frame.view);
  hal.queue.submit({ encoder.finish() });
  // The loss may come to light during the draw or the submit, after the first check.
  if (skip_if_lost(device_lost)) {
    return;  // the frame is dropped unpresented
  }
  frame.texture.present();
}

}  // namespace detail

namespace {

using detail::error_of;

// A minimised window may report a zero size, which a surface cannot be configured with.
std::uint32_t at_least_one(std::uint32_t v) { return v == 0 ? 1 : v; }

}  // namespace

// The window is tested before its source is read. from_surface() tests it again because
// recreate_for_window() calls it directly.
tl::expected<WindowSurface, HalError> WindowSurface::create(const Hal& hal, const Window& window) {
  if (!window) {
    return tl::unexpected(HalError { .kind = HalErrorKind::CreateSurface, .texto = "no window" });
  }
  auto surface = hal.instance.create_surface(window->source);
  if (!surface) {
    return tl::unexpected(HalError { .kind = HalErrorKind::CreateSurface, .texto = surface.error() });
  }
  return from_surface(hal, window, std::move(*surface));
}

tl::expected<WindowSurface, HalError> WindowSurface::from_surface(const Hal& hal, const Window& window,
                                                                  gpu::Surface surface) {
  if (!window) {
    return tl::unexpected(HalError { .kind = HalErrorKind::CreateSurface, .texto = "no window" });
  }
  // Without a size callback the surface starts at 1 × 1 and waits for resize().
  const gpu::Extent size = window->inner_size ? window->inner_size() : gpu::Extent { 1, 1 };
  const gpu::SurfaceCapabilities caps = surface.capabilities(hal.adapter);
  const std::optional<gpu::TextureFormat> format = formato_de_swapchain(caps.formats, "ventana");
  if (!format) {
    return tl::unexpected(HalError { .kind = HalErrorKind::CreateSurface, .texto = detail::no_formats_line(hal.adapter.info()) });
  }
  WindowSurface out;
  // COPY_DST is requested only where the surface supports it; copy_format() later looks for it on
  // the image to decide whether pixels may be copied in directly. The alpha mode is simply the
  // first offered, unlike alpha_for_layer() for raw surfaces.
  out.config_ = { .usage = gpu::texture_usage::RENDER_ATTACHMENT | (caps.usages & gpu::texture_usage::COPY_DST),
                  .format = *format,
                  .width = at_least_one(size.width),
                  .height = at_least_one(size.height),
                  .present_mode = choose_present_mode(caps.present_modes),
                  .alpha_mode = caps.alpha_modes.empty() ? gpu::CompositeAlphaMode::Auto : caps.alpha_modes.front(),
                  .desired_maximum_frame_latency = 2 };
  // On failure the local surface is released and no half-built WindowSurface escapes.
  if (auto error = configure_checked(hal.device, surface, out.config_)) {
    return tl::unexpected(HalError { .kind = HalErrorKind::CreateSurface, .texto = *error });
  }
  out.window_ = window;
  out.surface_ = std::move(surface);
  out.device_ = hal.device;
  out.intermediates_ = std::make_shared<Intermediates>(hal.device, out.config_.width, out.config_.height);
  out.instance_ = hal.instance;
  out.device_lost_ = false;
  return out;
}

// Gives up the surface alone and keeps the rest. Afterwards acquire() answers DeviceLost, while
// resize() still updates the size and the intermediates.
void WindowSurface::soltar_vk_surface() { surface_.reset(); }

// Either everything moves to the new size or nothing does: both textures are made and checked
// before config_ changes. This is why they are created at once here and not on first use.
void WindowSurface::resize(std::uint32_t width, std::uint32_t height) {
  width = at_least_one(width);
  height = at_least_one(height);
  if (width == config_.width && height == config_.height) {
    return;
  }
  auto a = create_intermediate_checked(device_, width, height);
  auto b = create_intermediate_checked(device_, width, height);
  if (!a || !b) {
    aviso::escribir("quorvel-hal: no se pudo crear la textura intermedia {}x{} ({}); me quedo en {}x{}", width, height,
                    !a ? a.error() : b.error(), config_.width, config_.height);
    return;  // what was created is released here
  }
  config_.width = width;
  config_.height = height;
  // The surface may have been released already. A failed configure is only logged, and the new
  // size stays in config_, which a repair in acquire() would use.
  if (surface_) {
    if (auto error = configure_checked(device_, *surface_, config_)) {
      aviso::escribir("quorvel-hal: configure en resize falló (surface perdida?): {}", *error);
    }
  }
  // A new shared object, so frames still out keep the old pair.
  intermediates_ = std::make_shared<Intermediates>(std::move(*a), std::move(*b));
}

// Asks the window first, so no image is requested while it is hidden or minimised. surface_ must
// be set; acquire() makes sure of it before both calls.
gpu::AcquireResult WindowSurface::ask() {
  if (window_ && window_->occluded && window_->occluded()) {
    return { .status = gpu::SurfaceStatus::Occluded };
  }
  return surface_->get_current_texture();
}

// Returns nullopt when the surface is usable again, otherwise the text of the second failure.
// After a failure surface_ is left empty, so later acquires stop at their own check and report
// DeviceLost.
std::optional<std::string> WindowSurface::repair(gpu::SurfaceStatus status) {
  // Reconfiguring keeps the existing surface and is enough in the simple case; that success is not
  // logged.
  auto e1 = configure_checked(device_, *surface_, config_);
  if (!e1) {
    return std::nullopt;
  }
  surface_.reset();  // the old surface goes first, so the window can take a new one
  std::string e2;
  auto fresh = instance_.create_surface(window_->source);
  if (!fresh) {
    e2 = "create_surface: " + fresh.error();
  } else if (auto error = configure_checked(device_, *fresh, config_)) {
    e2 = *error;
  } else {
    surface_ = std::move(*fresh);
    aviso::escribir("quorvel-hal: WindowSurface RECREADA tras {} (reconfigure falló: {})", gpu::debug_name(status), *e1);
    return std::nullopt;
  }
  aviso::escribir("quorvel-hal: reconfigurar tras {} falló ({}); recrear también falló ({}) → DeviceLost",
                  gpu::debug_name(status), *e1, e2);
  return e2;
}

// Allows one repair and one second request. DeviceLost tells the caller to rebuild the context,
// while Timeout and Occluded mean trying again later.
tl::expected<Frame, SurfaceError> WindowSurface::acquire() {
  using S = gpu::SurfaceStatus;
  if (device_lost_) {
    return tl::unexpected(error_of(SurfaceErrorKind::DeviceLost));
  }
  // Comes after the device_lost_ test, so a surface already known to be lost does not advance the
  // shared counter.
  if (simulating_loss()) {
    return tl::unexpected(error_of(SurfaceErrorKind::DeviceLost));
  }
  // Empty after soltar_vk_surface() or a failed repair.
  if (!surface_) {
    return tl::unexpected(error_of(SurfaceErrorKind::DeviceLost));
  }
  gpu::AcquireResult got = ask();
  if (got.status == S::Outdated || got.status == S::Lost) {
    // A returned text means failure here, so the true branch is the bad one.
    if (repair(got.status)) {
      return tl::unexpected(error_of(SurfaceErrorKind::DeviceLost));
    }
    got = ask();
    // Only a repeated Outdated or Lost gives up. A Timeout or Occluded from the second request
    // goes on to the switch and keeps its own meaning, whereas RawSurface::acquire() turns those
    // into DeviceLost.
    if (got.status == S::Outdated || got.status == S::Lost) {
      return tl::unexpected(error_of(SurfaceErrorKind::DeviceLost));
    }
  }
  switch (got.status) {
    case S::Success:
    case S::Suboptimal:
      if (got.texture) {
        break;
      }
      // A successful status without an image is reported as an error and not repaired.
      return tl::unexpected(error_of(SurfaceErrorKind::Other, "Validation"));
    case S::Timeout: return tl::unexpected(error_of(SurfaceErrorKind::Timeout));
    case S::Occluded: return tl::unexpected(error_of(SurfaceErrorKind::Occluded));
    default: return tl::unexpected(error_of(SurfaceErrorKind::Other, std::string(gpu::debug_name(got.status))));
  }
  return detail::frame_from(std::move(*got.texture), intermediates_, config_);
}

void WindowSurface::present(Frame frame, const Hal& hal) {
  detail::draw_and_present(hal, blitter_, std::move(frame), config_, "quorvel-blit", device_lost_);
}

// Tells whether the frame can be filled by a plain buffer copy, and in which byte order. The image
// must accept copies and match both the frame's size and that of its intermediates. Otherwise the
// result is nullopt and the frame has to go through present().
std::optional<gpu::TextureFormat> WindowSurface::copy_format(const Frame& frame) const {
  const gpu::Texture& image = frame.texture.texture;
  if ((image.usage() & gpu::texture_usage::COPY_DST) == 0 || !(image.size() == gpu::Extent { frame.width, frame.height }) ||
      !frame.intermediates || !(frame.intermediates->size() == image.size())) {
    return std::nullopt;
  }
  const gpu::TextureFormat format = image.format();
  // A copy moves bytes without converting them, so only the two formats with four 8-bit channels
  // qualify; the caller arranges its pixels to suit the one returned.
  if (format != gpu::TextureFormat::Bgra8Unorm && format != gpu::TextureFormat::Rgba8Unorm) {
    return std::nullopt;
  }
  return format;
}

// A held tag of 0 rules out the partial copy, so the whole image is written unless it already
// holds this tag.
std::uint64_t WindowSurface::present_pixels(Frame frame, const Hal& hal, const gpu::Buffer& pixels,
                                            std::uint32_t bytes_per_row, std::uint64_t tag) {
  return present_changed_pixels(std::move(frame), hal, pixels, bytes_per_row, tag, 0, {});
}

// tag names the content of pixels, held the content that changed is relative to, and holds what
// this image last received. Swap-chain images take turns, so holds may be several frames old. With
// tag 7 and held 6, an image holding 7 needs no copy, one holding 6 takes only the changed
// rectangles, and one holding 4 is copied whole.
std::uint64_t WindowSurface::present_changed_pixels(Frame frame, const Hal& hal, const gpu::Buffer& pixels,
                                                    std::uint32_t bytes_per_row, std::uint64_t tag, std::uint64_t held,
                                                    std::span<const gpu::TexelRect> changed) {
  std::uint64_t submission = 0;
  const std::uint64_t holds = frame.texture.content_tag();
  if (tag == 0 || holds != tag) {
    gpu::CommandEncoder encoder = hal.device.create_command_encoder("quorvel-copy-present");
    // Zero stands for unknown content on either side, so two zeros must not count as a match; that
    // would leave stale pixels outside the changed rectangles.
    if (tag != 0 && held != 0 && holds == held) {
      encoder.copy_buffer_to_texture(pixels, bytes_per_row, frame.texture.texture, changed);
    } else {
      encoder.copy_buffer_to_texture(pixels, bytes_per_row, frame.texture.texture);
    }
    // Recorded along with the copy, so the next time this image comes round its content is known.
    // A tag of 0 marks it as unknown.
    frame.texture.set_content_tag(tag);
    submission = hal.queue.submit({ encoder.finish() });
  }
  // The submission is returned even when the frame is dropped, because the copy from pixels was
  // still submitted. A result of 0 means no copy was needed.
  if (detail::skip_if_lost(device_lost_)) {
    return submission;  // the frame is dropped unpresented
  }
  frame.texture.present();
  return submission;
}

// Rebuilds from the instance upwards. The surface has to exist before the adapter is requested,
// since the adapter must be able to present to it, and the device before the window surface, which
// is configured with it. Any failure releases what was built so far.
tl::expected<std::pair<Hal, WindowSurface>, HalError> recreate_for_window(const Window& window) {
  if (!window) {
    return tl::unexpected(HalError { .kind = HalErrorKind::CreateSurface, .texto = "no window" });
  }
  const std::optional<gpu::Backends> chosen = backend_override();
  gpu::Instance instance = instancia_con(chosen.value_or(gpu::Backends::primary()), window);
  auto surface = instance.create_surface(window->source);
  if (!surface) {
    return tl::unexpected(HalError { .kind = HalErrorKind::CreateSurface, .texto = surface.error() });
  }
  // Holds a plain pointer to the surface, which must stay in place until the request returns.
  gpu::RequestAdapterOptions options { .power_preference = power_preference_override(),
                                       .force_fallback_adapter = false,
                                       .compatible_surface = &*surface };
  std::optional<gpu::Adapter> adapter = instance.request_adapter(options);
  if (!adapter) {
    // An explicit choice of backends is respected: no adapter there is final. Only without one is
    // a second attempt made over all backends, with a new instance and a new surface.
    if (chosen) {
      return tl::unexpected(HalError { .kind = HalErrorKind::NoAdapter });
    }
    gpu::Instance all = instancia_con(gpu::Backends::all(), window);
    auto second = all.create_surface(window->source);
    if (!second) {
      return tl::unexpected(HalError { .kind = HalErrorKind::CreateSurface, .texto = second.error() });
    }
    options.power_preference = power_preference_override();
    // Must be pointed at the second surface; the old pointer refers to one made by the other
    // instance.
    options.compatible_surface = &*second;
    adapter = all.request_adapter(options);
    if (!adapter) {
      return tl::unexpected(HalError { .kind = HalErrorKind::NoAdapter });
    }
    // The surface is replaced before the instance, so the first surface goes before the instance
    // that made it.
    surface = std::move(second);  // the first surface and instance are released here
    instance = std::move(all);
  }
  auto device = detail::open_device(*adapter);
  if (!device) {
    return tl::unexpected(device.error());
  }
  // Cleared only once a new device is open, so a failed rebuild leaves the loss on record. It must
  // happen before the first present, which would otherwise be skipped.
  DEVICE_PERDIDO_GLOBAL.store(false);
  // Installed before the surface is configured and while device->first still holds the device,
  // which is moved away just below.
  instalar_handler_errores(device->first);
  Hal hal { .instance = std::move(instance),
            .adapter = std::move(*adapter),
            .device = std::move(device->first),
            .queue = std::move(device->second) };
  // Reuses the surface the adapter was chosen for; create() would make another one for the same
  // window.
  auto window_surface = WindowSurface::from_surface(hal, window, std::move(*surface));
  if (!window_surface) {
    return tl::unexpected(window_surface.error());
  }
  return std::make_pair(std::move(hal), std::move(*window_surface));
}

}  // namespace quorvel_hal
