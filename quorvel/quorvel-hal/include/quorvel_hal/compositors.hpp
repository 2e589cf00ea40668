// Post-passes on Rgba8Unorm render targets (the frame's intermediates): laying one texture
// over a rectangle of another, a separable Gaussian blur and a 4 × 5 colour matrix.
//
// Each pass records into the caller's encoder; uniforms are written through the queue and take
// effect at the next submission. Every call gets uniform buffers of its own, so several calls
// recorded into one submission each keep their own rectangle and parameters. Pipelines,
// samplers and layouts are made once per compositor. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "gpu/gpu.hpp"

namespace quorvel_hal {

inline constexpr std::string_view VAR_OVERLAY_BLEND = "QUORVEL_OVERLAY_BLEND";

// True when the value, trimmed and in any case, is "straight".
[[nodiscard]] bool straight_blend_from(std::optional<std::string_view> raw);

class OverlayCompositor {
 public:
  // Reads QUORVEL_OVERLAY_BLEND once: straight alpha, or premultiplied (the default).
  [[nodiscard]] static OverlayCompositor create(const gpu::Device& device);

  // Draws `source` over the rectangle (x0, y0)–(x1, y1) in normalised device coordinates, y up,
  // (x0, y0) the upper-left corner.
  void composite_ndc(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                     const gpu::TextureView& target, const gpu::TextureView& source, std::array<float, 4> ndc);
  // The same into a rectangle in target pixels.
  void composite_rect(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                      const gpu::TextureView& target, const gpu::TextureView& source, float x, float y, float width,
                      float height, std::uint32_t target_width, std::uint32_t target_height);
  void composite(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                 const gpu::TextureView& target, const gpu::TextureView& source);

  [[nodiscard]] bool straight_alpha() const { return straight_; }

 private:
  gpu::RenderPipeline pipeline_ {};
  gpu::Sampler sampler_ {};
  gpu::BindGroupLayout bind_group_layout_ {};
  bool straight_ { false };
};

// The destination rectangle of `composite_rect` in normalised device coordinates.
[[nodiscard]] std::array<float, 4> ndc_from_rect(float x, float y, float width, float height, std::uint32_t target_width,
                                               std::uint32_t target_height);

// The pixel rectangle of a pass: clipped to the target, truncated to whole pixels; none when
// nothing is left.
[[nodiscard]] std::optional<gpu::ScissorRect> pixel_rect(std::uint32_t target_width, std::uint32_t target_height,
                                                              float x, float y, float width, float height);
// Taps on each side of the blur: ceil(3σ), at most 32.
[[nodiscard]] std::uint32_t blur_radius(float sigma);

struct BlurScratch {
  gpu::Texture texture {};
  gpu::TextureView view {};
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
};

class BlurCompositor {
 public:
  [[nodiscard]] static BlurCompositor create(const gpu::Device& device);

  // Blurs the rectangle of the target in place. Nothing is recorded for an empty target or
  // rectangle, or for sigma 0 or less. Pixels outside the rectangle are never written.
  void blur(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
            const gpu::TextureView& target, std::uint32_t target_width, std::uint32_t target_height, float x, float y,
            float width, float height, float sigma);

  [[nodiscard]] const std::optional<BlurScratch>& scratch() const { return scratch_; }

 private:
  gpu::RenderPipeline pipeline_ {};
  gpu::Sampler sampler_ {};
  gpu::BindGroupLayout bind_group_layout_ {};
  std::optional<BlurScratch> scratch_ {};
};

class ColorFilterCompositor {
 public:
  [[nodiscard]] static ColorFilterCompositor create(const gpu::Device& device);

  // Applies the matrix (rows r, g, b, a of five: four factors and the constant) to the
  // rectangle of the target in place, clamping to [0, 1].
  void apply(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
             const gpu::TextureView& target, std::uint32_t target_width, std::uint32_t target_height, float x, float y,
             float width, float height, const std::array<float, 20>& matrix);

  [[nodiscard]] const std::optional<BlurScratch>& scratch() const { return scratch_; }

 private:
  gpu::RenderPipeline pipeline_ {};
  gpu::Sampler sampler_ {};
  gpu::BindGroupLayout bind_group_layout_ {};
  std::optional<BlurScratch> scratch_ {};
};

}  // namespace quorvel_hal
