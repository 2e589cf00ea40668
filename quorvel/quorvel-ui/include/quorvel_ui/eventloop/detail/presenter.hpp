// One window's GPU stack as the frame pipeline uses it: the surface with its frames, the
// vector renderer and the post-passes, behind an interface that tests replace with a
// recording stand-in.
//
// A frame is acquired, rendered into (main and second intermediate), optionally given GPU
// passes through `gpu()`, then presented or dropped. UI thread only. The real stack may keep
// the main rendering in upload memory and copy it straight into the swap-chain image when no
// GPU work needs it in the intermediate.
#pragma once

#include <quorvel_hal/compositors.hpp>
#include <quorvel_hal/hal.hpp>
#include <quorvel_hal/surface.hpp>
#include <vector/scene.hpp>
#include <window/event_loop.hpp>

#include <tl/expected.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorvel_ui {

// The overlay, blur and colour-filter passes of one device, each made the first time a frame
// uses it: most frames use none, and making one has the driver compile its shaders, which a
// window's first frame would otherwise wait for.
class GpuPasses {
 public:
  explicit GpuPasses(gpu::Device device) : device_(std::move(device)) {}

  [[nodiscard]] quorvel_hal::OverlayCompositor& overlay();
  [[nodiscard]] quorvel_hal::BlurCompositor& blur();
  [[nodiscard]] quorvel_hal::ColorFilterCompositor& color_filter();

 private:
  gpu::Device device_;
  std::optional<quorvel_hal::OverlayCompositor> overlay_ {};
  std::optional<quorvel_hal::BlurCompositor> blur_ {};
  std::optional<quorvel_hal::ColorFilterCompositor> color_filter_ {};
};

// What the GPU passes of one frame need: the context, the acquired frame and the passes.
struct GpuFrame {
  const quorvel_hal::Hal& hal;
  const quorvel_hal::Frame& frame;
  GpuPasses& passes;
};

// Why a stack could not be built: the stage ("hal", "surface", "renderer") and the error.
struct PresenterError {
  std::string stage;
  std::string text;
};

// What the GPU painters of a secondary window's frame need: the shared context and the frame.
struct SecondaryGpuFrame {
  const quorvel_hal::Hal& hal;
  const quorvel_hal::Frame& frame;
};

// A secondary window's surface: on the main stack's device and drawn with the main stack's
// renderer. Made by that stack's `open_secondary`, and released before that stack is.
class SecondaryPresenter {
 public:
  virtual ~SecondaryPresenter() = default;

  // Reconfigures the surface; ignored while it has none.
  virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
  // Acquires the next frame and holds it until `present` or `drop_frame`; Occluded while the
  // window has no surface.
  [[nodiscard]] virtual tl::expected<window::PhysicalSize, quorvel_hal::SurfaceError> acquire() = 0;
  [[nodiscard]] virtual tl::expected<void, std::string> render(const vector::Scene& scene, vector::Color base) = 0;
  // The GPU side of the held frame; none where there is no GPU (tests).
  [[nodiscard]] virtual std::optional<SecondaryGpuFrame> gpu() = 0;
  virtual void present() = 0;
  virtual void drop_frame() = 0;
  // Configures the surface again at its configured size.
  virtual void reconfigure() = 0;
  // Before a rebuild: releases the surface and everything made on the old device.
  virtual void release() = 0;
  // After a successful rebuild: a new surface on the main stack's new device.
  [[nodiscard]] virtual tl::expected<void, std::string> recreate() = 0;
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  // Reconfigures the surface; failures are reported by the surface and the old size stays.
  virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
  // The surface's configured size.
  [[nodiscard]] virtual window::PhysicalSize size() const = 0;
  // Acquires the next frame and holds it until `present` or `drop_frame`.
  [[nodiscard]] virtual tl::expected<window::PhysicalSize, quorvel_hal::SurfaceError> acquire() = 0;
  // Renders into the held frame's main intermediate.
  [[nodiscard]] virtual tl::expected<void, std::string> render(const vector::Scene& scene, vector::Color base) = 0;
  // The same for a scene whose fingerprint (`quorvel_raster::huella_escena`) the frame has
  // already computed, so a stack that keys its kept rasterisation on it need not hash the scene
  // a second time.
  [[nodiscard]] virtual tl::expected<void, std::string> render_fingerprinted(const vector::Scene& scene,
                                                                             vector::Color base, std::uint64_t) {
    return render(scene, base);
  }
  // Renders into the held frame's second intermediate.
  [[nodiscard]] virtual tl::expected<void, std::string> render_second(const vector::Scene& scene,
                                                                      vector::Color base) = 0;
  // The GPU side of the held frame; none where there is no GPU (tests).
  [[nodiscard]] virtual std::optional<GpuFrame> gpu() = 0;
  // Called only when the frame has GPU work to submit, with an encoder submitted just before
  // that work's: a main rendering still held in upload memory is recorded into the main
  // intermediate there, so the copy runs before the passes read it and a frame without GPU
  // work records none.
  virtual void begin_gpu_work(gpu::CommandEncoder& /*encoder*/) {}
  // The GPU passes of the held frame drew into its main intermediate in this submission, so it
  // no longer holds only the last rasterised scene.
  virtual void passes_drew(std::uint64_t /*submission*/) {}
  // The over-layer scratch, kept by the stack across frames (a rebuild releases it): a new
  // transparent target of this size replacing the old one; rendering into it at its size with
  // a transparent base; laying it over the rectangle (x, y, width, height) of the held frame's
  // main intermediate, recorded into the frame's GPU encoder (none without a GPU).
  virtual void new_over_scratch(std::uint32_t width, std::uint32_t height) = 0;
  [[nodiscard]] virtual tl::expected<void, std::string> render_over(const vector::Scene& scene, std::uint32_t width,
                                                                    std::uint32_t height) = 0;
  virtual void composite_over(gpu::CommandEncoder* encoder, float x, float y, float width, float height) = 0;
  virtual void present() = 0;
  virtual void drop_frame() = 0;
  // After a device loss: a whole new context, surface, renderer and passes for the same window.
  // The old surface is released first; on failure the stack keeps no surface (acquisitions
  // answer DeviceLost, resizes are only recorded) until a later rebuild succeeds.
  [[nodiscard]] virtual tl::expected<void, PresenterError> rebuild() = 0;
  // A surface for another window on this stack's device.
  [[nodiscard]] virtual tl::expected<std::unique_ptr<SecondaryPresenter>, std::string> open_secondary(
      window::Backend& backend, window::WindowId id) = 0;
  // Waits until the GPU has finished everything submitted so far (before counting GPU objects).
  virtual void wait_idle() {}
};


// Work of the caller's that needs no GPU, which a factory runs on the calling thread while the
// GPU device it asked for is being made, at most once. What it did not run the caller runs
// itself after a factory that succeeded.
using WhileDeviceIsMade = std::function<void()>;

using PresenterFactory = std::function<tl::expected<std::unique_ptr<Presenter>, PresenterError>(
    window::Backend&, window::WindowId, const WhileDeviceIsMade&)>;

// The real stack on the window's Vulkan surface: GPU context, window surface, renderer and
// the three passes (made when first used), released children first. The device is made on a
// thread of its own while the calling thread runs `meanwhile`: on the software driver making it
// takes most of ten milliseconds, in which the caller's own start-up fits. Writes the
// "resumed:Hal-listo" and "resumed:renderer-listo" milestones.
[[nodiscard]] PresenterFactory gpu_presenter_factory();

}  // namespace quorvel_ui
