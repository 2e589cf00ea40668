// Presentable surfaces and their frames.
//
// A surface owns a swap chain and two offscreen textures of its size, intermediates A and B
// (Rgba8Unorm, usable as sampled, storage and render target, and as copy source and
// destination so CPU-rendered pixels can be uploaded). Each frame the renderer draws into A,
// post-passes use B as spare, and `present` draws A into the swap-chain image and shows it.
// A frame that needs no GPU work can instead have CPU-rendered pixels copied straight into
// the swap-chain image (`present_pixels`), which skips the draw and needs no intermediate.
// Everything here runs on the UI thread.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "gpu/gpu.hpp"
#include "quorvel_hal/environment.hpp"
#include "quorvel_hal/hal.hpp"

namespace quorvel_hal {

enum class SurfaceErrorKind : std::uint8_t { Lost, Outdated, OutOfMemory, Timeout, Occluded, DeviceLost, Other };

struct SurfaceError {
  SurfaceErrorKind kind { SurfaceErrorKind::Other };
  std::string texto {};  // for Other
};
[[nodiscard]] std::string display(const SurfaceError& error);
// The variant's name; Other("text") for Other.
[[nodiscard]] std::string debug(const SurfaceError& error);

struct Intermediate {
  gpu::Texture texture {};
  gpu::TextureView view {};
};
[[nodiscard]] Intermediate create_intermediate(const gpu::Device& device, std::uint32_t width, std::uint32_t height);
[[nodiscard]] tl::expected<Intermediate, std::string> create_intermediate_checked(const gpu::Device& device,
                                                                                  std::uint32_t width,
                                                                                  std::uint32_t height);

// A surface's two intermediates at one size. One still to be made is made the first time a
// frame asks for it: a frame whose pixels are copied straight into its image needs neither, and
// a new texture is cleared on the GPU queue while the UI thread waits, so a window's first frame
// would otherwise wait for two clears of its whole size that it never reads.
class Intermediates {
 public:
  // Both still to be made, on `device`, of width × height.
  Intermediates(gpu::Device device, std::uint32_t width, std::uint32_t height);
  // Both made already (a resize makes them before it takes the new size).
  Intermediates(Intermediate a, Intermediate b);

  [[nodiscard]] const gpu::TextureView& a();
  [[nodiscard]] const gpu::TextureView& b();
  [[nodiscard]] gpu::Extent size() const { return size_; }
  // How many of the two exist (for tests).
  [[nodiscard]] int made() const { return int(a_.has_value()) + int(b_.has_value()); }

 private:
  const gpu::TextureView& made_now(std::optional<Intermediate>& slot);

  gpu::Device device_ {};
  gpu::Extent size_ {};
  std::optional<Intermediate> a_ {};
  std::optional<Intermediate> b_ {};
};

// One acquired image with the surface's intermediates; lives from `acquire` to `present`.
// Dropping it unpresented discards the image (the surface hands it out again next time).
struct Frame {
  gpu::SurfaceTexture texture {};
  gpu::TextureView view {};
  // Shared with the surface, which takes new ones when its size changes: their identity tells
  // the intermediates of one size from the next. None: the frame has no intermediates.
  std::shared_ptr<Intermediates> intermediates {};
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };

  // The intermediates, made here if this is the first frame of their size to ask; an invalid
  // view when the frame has none.
  [[nodiscard]] const gpu::TextureView& intermediate_a() const;
  [[nodiscard]] const gpu::TextureView& intermediate_b() const;
};

// The contract of a presentable surface, used through templates only.
template <typename S>
concept Surface = requires(S surface, Frame frame, const Hal& hal, std::uint32_t size) {
  surface.resize(size, size);
  { surface.acquire() } -> std::same_as<tl::expected<Frame, SurfaceError>>;
  surface.present(std::move(frame), hal);
};

enum class ColorTarget : std::uint8_t { Srgb8, Rgb10, Float16 };
[[nodiscard]] std::string_view target_name(ColorTarget target);  // "srgb8", "rgb10", "float16"

inline constexpr std::string_view VAR_COLOR = "QUORVEL_COLOR";
inline constexpr std::string_view VAR_PRESENT_MODE = "QUORVEL_PRESENT_MODE";
inline constexpr std::string_view VAR_SIMULATE_DEVICE_LOSS = "QUORVEL_SIMULATE_DEVICE_LOSS";

// QUORVEL_COLOR as a pure function of its value, and the reader.
[[nodiscard]] Choice<std::optional<ColorTarget>> color_target_from(std::optional<std::string_view> raw);
[[nodiscard]] std::optional<ColorTarget> objetivo_pedido();

// The first candidate of the target's chain that the surface offers.
[[nodiscard]] std::optional<gpu::TextureFormat> elegir_formato(const std::vector<gpu::TextureFormat>& offered,
                                                               ColorTarget target);
[[nodiscard]] std::string informe_formato(ColorTarget target, std::optional<gpu::TextureFormat> chosen,
                                          const std::vector<gpu::TextureFormat>& offered);
// The swap-chain format for a requested target (none: srgb8, and no report line).
[[nodiscard]] Choice<std::optional<gpu::TextureFormat>> format_from(
    const std::vector<gpu::TextureFormat>& offered, std::optional<ColorTarget> requested, std::string_view kind);
// Reads QUORVEL_COLOR and writes the report line when a target was requested.
[[nodiscard]] std::optional<gpu::TextureFormat> formato_de_swapchain(const std::vector<gpu::TextureFormat>& offered,
                                                                     std::string_view kind);

[[nodiscard]] gpu::PresentMode present_mode_from(std::optional<std::string_view> raw,
                                                  const std::vector<gpu::PresentMode>& offered);
[[nodiscard]] gpu::PresentMode choose_present_mode(const std::vector<gpu::PresentMode>& offered);

// Configures the surface inside a validation error scope; the captured error's text.
[[nodiscard]] std::optional<std::string> configure_checked(const gpu::Device& device, const gpu::Surface& surface,
                                                           const gpu::SurfaceConfiguration& config);

// QUORVEL_SIMULATE_DEVICE_LOSS: a whole decimal number above 0 with an optional "+".
[[nodiscard]] std::optional<std::uint64_t> period_from(std::optional<std::string_view> raw);
// Counts one acquisition while a period is set; true when it must report a lost device.
[[nodiscard]] bool simulating_loss();

class WindowSurface {
 public:
  [[nodiscard]] static tl::expected<WindowSurface, HalError> create(const Hal& hal, const Window& window);
  [[nodiscard]] static tl::expected<WindowSurface, HalError> from_surface(const Hal& hal, const Window& window,
                                                                          gpu::Surface surface);

  // Releases the swap-chain surface now, so a new one can be made for the same window.
  void soltar_vk_surface();
  void resize(std::uint32_t width, std::uint32_t height);
  [[nodiscard]] tl::expected<Frame, SurfaceError> acquire();
  void present(Frame frame, const Hal& hal);
  // The format in which a frame's image takes pixels copied in without a draw: Bgra8Unorm or
  // Rgba8Unorm, when the swap chain takes copies and the image is the intermediates' size.
  [[nodiscard]] std::optional<gpu::TextureFormat> copy_format(const Frame& frame) const;
  // Copies pixels of that format, rows `bytes_per_row` apart, straight into the frame's image
  // and shows it; the submission that reads them, 0 when none was made. Pixels with a tag
  // (not 0) that the image already holds from an earlier copy are not copied again.
  std::uint64_t present_pixels(Frame frame, const Hal& hal, const gpu::Buffer& pixels, std::uint32_t bytes_per_row,
                               std::uint64_t tag = 0);
  // The same for an image that still holds the pixels tagged `held` (its content tag), which
  // differ from the new ones only inside `changed`: only those rectangles are copied. An image
  // that holds anything else takes every pixel.
  std::uint64_t present_changed_pixels(Frame frame, const Hal& hal, const gpu::Buffer& pixels,
                                       std::uint32_t bytes_per_row, std::uint64_t tag, std::uint64_t held,
                                       std::span<const gpu::TexelRect> changed);

  [[nodiscard]] const gpu::SurfaceConfiguration& config() const { return config_; }
  [[nodiscard]] bool has_surface() const { return surface_.has_value(); }
  // The swap-chain surface, while there is one (for tests and diagnostics).
  [[nodiscard]] const gpu::Surface* surface() const { return surface_ ? &*surface_ : nullptr; }
  [[nodiscard]] bool device_lost() const { return device_lost_; }

 private:
  WindowSurface() = default;
  [[nodiscard]] gpu::AcquireResult ask();
  [[nodiscard]] std::optional<std::string> repair(gpu::SurfaceStatus status);

  Window window_ {};
  std::optional<gpu::Surface> surface_ {};
  gpu::SurfaceConfiguration config_ {};
  gpu::Device device_ {};
  std::shared_ptr<Intermediates> intermediates_ {};
  gpu::TextureBlitter blitter_ {};  // made at the first frame drawn across
  gpu::Instance instance_ {};
  bool device_lost_ { false };
};

static_assert(Surface<WindowSurface>);

// A complete new context and window surface for a window whose device was lost.
[[nodiscard]] tl::expected<std::pair<Hal, WindowSurface>, HalError> recreate_for_window(const Window& window);

}  // namespace quorvel_hal
