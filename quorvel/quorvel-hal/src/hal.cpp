/*
 * Builds the GPU context and watches its device for loss. Creation runs from the environment's
 * choices to an instance, an adapter, a device and finally the handlers, and a failure at the
 * adapter or device step returns an error. The loss flag and the generation counter are shared by
 * the whole process, and the callbacks capture their own generation by value, so they depend on no
 * `Hal` staying alive.
 */
#include "quorvel_hal/hal.hpp"

#include <fmt/format.h>

#include "context.hpp"
#include "quorvel_hal/aviso.hpp"
#include "quorvel_hal/environment.hpp"

namespace quorvel_hal {

std::atomic<bool> DEVICE_PERDIDO_GLOBAL { false };

namespace {
// The generation whose device loss counts; every installation of the handlers starts one.
std::atomic<std::uint64_t> current_generation { 0 };
}  // namespace

std::string display(const HalError& error) {
  switch (error.kind) {
    case HalErrorKind::NoAdapter: return "no GPU adapter available";
    case HalErrorKind::RequestDevice: return "request_device failed: " + error.texto;
    case HalErrorKind::CreateSurface: return "create_surface failed: " + error.texto;
  }
  // Reached only by a value outside the enumeration; the switch covers every named kind.
  return {};
}

std::string debug(const HalError& error) {
  switch (error.kind) {
    case HalErrorKind::NoAdapter: return "NoAdapter";
    case HalErrorKind::RequestDevice: return fmt::format("RequestDevice(\"{}\")", error.texto);
    case HalErrorKind::CreateSurface: return fmt::format("CreateSurface(\"{}\")", error.texto);
  }
  return {};
}

// The extensions go in here because an instance's set is fixed at creation; surfaces for the
// window could not be made from an instance that lacks them.
gpu::Instance instancia_con(gpu::Backends backends, const Window& display) {
  gpu::InstanceDescriptor descriptor { .backends = backends };
  if (display) {
    descriptor.extensions = display->source.instance_extensions;
  }
  return gpu::Instance::create(descriptor);
}

gpu::Instance instancia(gpu::Backends backends) { return instancia_con(backends, nullptr); }

void instalar_handler_errores(const gpu::Device& device) {
  // `fetch_add` returns the old count, so the first device gets 1 and 0 belongs to none. If a
  // second device is installed, a late report from the first compares 1 with 2 and leaves the flag
  // down.
  const std::uint64_t generation = current_generation.fetch_add(1) + 1;
  device.set_device_lost_callback([generation](gpu::DeviceLostReason reason, const std::string& message) {
    // Only atomics and the writer here: this may run on any thread.
    if (current_generation.load() == generation) {
      DEVICE_PERDIDO_GLOBAL.store(true);
    }
    // Written for replaced devices too; just the flag depends on the generation.
    aviso::escribir("quorvel-hal: DEVICE PERDIDO ({}): {}", gpu::debug_name(reason), message);
  });
  // These errors are written and nothing more: the loss flag stays as it is and no rebuild follows
  // from them.
  device.set_uncaptured_error_callback([](const gpu::Error& error) {
    aviso::escribir("quorvel-hal: error gpu no capturado (no fatal, ignorado): {}", gpu::display(error));
  });
}

namespace detail {

// The limits derive from this same adapter, so the request doesn't ask for larger textures than it
// reports.
tl::expected<std::pair<gpu::Device, gpu::Queue>, HalError> open_device(const gpu::Adapter& adapter) {
  const gpu::Limits limits = limites_para(adapter);
  const gpu::MemoryHints hints = resolver_memory_hint(adapter);
  auto device = adapter.request_device(
      { .label = "quorvel-hal-device", .required_limits = limits, .memory_hints = hints });
  if (!device) {
    return tl::unexpected(HalError { .kind = HalErrorKind::RequestDevice, .texto = device.error() });
  }
  return std::move(*device);
}

}  // namespace detail

tl::expected<Hal, HalError> Hal::new_con_display(const Window& display, const gpu::Surface* compatible_surface) {
  const gpu::PowerPreference power = power_preference_override();
  const std::optional<gpu::Backends> chosen = backend_override();
  gpu::Instance instance = instancia_con(chosen.value_or(gpu::Backends::primary()), display);
  const gpu::RequestAdapterOptions options { .power_preference = power,
                                             .force_fallback_adapter = false,
                                             .compatible_surface = compatible_surface };
  std::optional<gpu::Adapter> adapter = instance.request_adapter(options);
  if (!adapter) {
    // A backend forced through the environment is not swapped for another: its failure is final.
    if (chosen) {
      return tl::unexpected(HalError { .kind = HalErrorKind::NoAdapter });
    }
    // An adapter belongs to the instance that found it, so widening the search to all backends
    // takes a new instance, which replaces the first.
    instance = instancia_con(gpu::Backends::all(), display);
    adapter = instance.request_adapter(options);
    if (!adapter) {
      return tl::unexpected(HalError { .kind = HalErrorKind::NoAdapter });
    }
  }
  auto device = detail::open_device(*adapter);
  if (!device) {
    return tl::unexpected(device.error());
  }
  // Installed only once the device exists, so a failed attempt leaves the previous device's
  // generation current. It also has to come before the handle is moved out below.
  instalar_handler_errores(device->first);
  return Hal { .instance = std::move(instance),
               .adapter = std::move(*adapter),
               .device = std::move(device->first),
               .queue = std::move(device->second) };
}

}  // namespace quorvel_hal
