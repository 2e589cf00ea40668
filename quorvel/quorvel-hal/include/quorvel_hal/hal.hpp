// The toolkit's GPU context: one instance, the adapter it chose, the device and its queue.
//
// Every other GPU object of the toolkit (surfaces, intermediates, passes, the renderer) is made
// from a `Hal`'s device and queue and is replaced with it after a device loss. The handles are
// shared: objects made from the context keep what they need alive on their own.
//
// Device loss: the handler installed on each device raises `DEVICE_PERDIDO_GLOBAL`, which the
// window surface tests before presenting. Each installation starts a new generation, and a
// report from a device of an older generation (one already replaced) leaves the flag alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "gpu/gpu.hpp"

namespace quorvel_hal {

// A window as the GPU context sees it: what the window system needs for surfaces, its inner
// size in physical pixels and whether it is hidden or minimised.
struct Ventana {
  gpu::WindowSource source {};
  std::function<gpu::Extent()> inner_size {};
  std::function<bool()> occluded {};
};
// The shared window handle passed around the GPU set-up; null for a headless context.
using Window = std::shared_ptr<const Ventana>;

enum class HalErrorKind : std::uint8_t { NoAdapter, RequestDevice, CreateSurface };

struct HalError {
  HalErrorKind kind { HalErrorKind::NoAdapter };
  std::string texto {};  // the cause, for RequestDevice and CreateSurface
};
// "no GPU adapter available", "request_device failed: …", "create_surface failed: …"
[[nodiscard]] std::string display(const HalError& error);
// "NoAdapter", "RequestDevice(\"…\")", "CreateSurface(\"…\")"
[[nodiscard]] std::string debug(const HalError& error);

// Raised by the device-lost handler of the current device; cleared by a rebuild.
extern std::atomic<bool> DEVICE_PERDIDO_GLOBAL;

struct Hal {
  gpu::Instance instance {};
  gpu::Adapter adapter {};
  gpu::Device device {};
  gpu::Queue queue {};

  // Creates the instance (with the window as its display), picks the adapter and requests the
  // device. The adapter must be able to present to `compatible_surface` when one is given.
  [[nodiscard]] static tl::expected<Hal, HalError> new_con_display(const Window& display,
                                                                   const gpu::Surface* compatible_surface);
};

// An instance for `backends` with the window's surface extensions, or none when headless.
[[nodiscard]] gpu::Instance instancia_con(gpu::Backends backends, const Window& display);
[[nodiscard]] gpu::Instance instancia(gpu::Backends backends);

// Installs the device-lost and uncaptured-error handlers, and makes the device the current
// generation: only its loss raises `DEVICE_PERDIDO_GLOBAL` from now on.
void instalar_handler_errores(const gpu::Device& device);

}  // namespace quorvel_hal
