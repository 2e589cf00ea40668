/*
 * Builds the GPU objects the post-passes have in common and does the small arithmetic that feeds
 * them. The layout, the pipeline, the uniform buffer and the scratch texture come together in
 * draw_pass, which records one scissored draw into the caller's encoder. The remaining functions
 * turn a float rectangle into a scissor, a blur sigma into a radius and a setting into a blend
 * mode. They accept out-of-range floats and settle on a usable value or on no rectangle.
 */
#include "passes.hpp"

#include <algorithm>
#include <cmath>

#include "quorvel_hal/environment.hpp"

namespace quorvel_hal {

namespace detail {

// The binding numbers 0, 1 and 2 are repeated in draw_pass and in
// OverlayCompositor::composite_ndc; a change here has to be made there and in the shaders as well.
gpu::BindGroupLayout pass_layout(const gpu::Device& device, const std::string& label,
                                      std::uint32_t uniform_visibility) {
  using gpu::BindingKind;
  return device.create_bind_group_layout(
      label, { { .binding = 0, .visibility = gpu::shader_stage::FRAGMENT, .kind = BindingKind::SampledTexture },
               { .binding = 1, .visibility = gpu::shader_stage::FRAGMENT, .kind = BindingKind::Sampler },
               { .binding = 2, .visibility = uniform_visibility, .kind = BindingKind::UniformBuffer } });
}

// The format is fixed, so these pipelines draw into intermediates and scratch textures, which are
// Rgba8Unorm too, and not into a swap chain of another format.
gpu::RenderPipeline pass_pipeline(const gpu::Device& device, const std::string& label,
                                       const gpu::BindGroupLayout& layout, std::span<const std::uint8_t> vertex,
                                       std::span<const std::uint8_t> fragment, std::optional<gpu::BlendState> blend) {
  return device.create_render_pipeline({ .label = label,
                                         .bind_group_layouts = { layout },
                                         .vertex = device.create_shader_module(label + "-vs", vertex),
                                         .fragment = device.create_shader_module(label + "-fs", fragment),
                                         .target_format = gpu::TextureFormat::Rgba8Unorm,
                                         .blend = blend });
}

void ensure_scratch(const gpu::Device& device, std::optional<BlurScratch>& scratch, const std::string& label,
                      std::uint32_t width, std::uint32_t height) {
  // The size must match exactly: a smaller request also makes a new texture. A reused scratch
  // keeps its old pixels and its first label.
  if (scratch && scratch->width == width && scratch->height == height) {
    return;
  }
  BlurScratch fresh;
  // One pass renders into the scratch and another samples it, hence both usages.
  fresh.texture = device.create_texture(
      { .label = label,
        .size = { width, height },
        .format = gpu::TextureFormat::Rgba8Unorm,
        .usage = gpu::texture_usage::TEXTURE_BINDING | gpu::texture_usage::RENDER_ATTACHMENT });
  fresh.view = fresh.texture.create_view();
  fresh.width = width;
  fresh.height = height;
  // Replaced only once the new texture and view are complete.
  scratch = std::move(fresh);
}

// COPY_DST is what allows the queue to write into the buffer. Each call makes a new buffer, so
// draws recorded earlier keep their own values.
gpu::Buffer uniform_buffer(const gpu::Device& device, const gpu::Queue& queue, const std::string& label,
                     std::span<const std::uint8_t> bytes) {
  gpu::Buffer buffer = device.create_buffer(
      { .label = label, .size = bytes.size(), .usage = gpu::buffer_usage::UNIFORM | gpu::buffer_usage::COPY_DST });
  queue.write_buffer(buffer, 0, bytes);
  return buffer;
}

void draw_pass(const gpu::Device& device, gpu::CommandEncoder& encoder, const gpu::RenderPipeline& pipeline,
            const gpu::BindGroupLayout& layout, const gpu::Sampler& sampler, const std::string& group_label,
            const std::string& pass_label, const gpu::TextureView& source, const gpu::Buffer& uniforms,
            const gpu::TextureView& target, gpu::ScissorRect scissor) {
  gpu::BindGroup group = device.create_bind_group(group_label, layout,
                                                  { { .binding = 0, .resource = source },
                                                    { .binding = 1, .resource = sampler },
                                                    { .binding = 2, .resource = gpu::BufferBinding { .buffer = uniforms } } });
  // Load preserves the target outside the scissor, which the draw does not touch.
  gpu::RenderPass pass = encoder.begin_render_pass(pass_label, { .view = target, .load = gpu::LoadOp::Load });
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  // The triangle covers the whole target, so the scissor alone limits the area written.
  pass.set_scissor_rect(scissor);
  pass.draw(3);
  pass.end();
}

}  // namespace detail

namespace {

// Float to unsigned 32-bit by truncation, saturating at both ends (NaN gives 0).
std::uint32_t saturate(float v) {
  // Written as a negation so that NaN, which fails every comparison, also lands here.
  if (!(v > 0.0F)) {
    return 0;
  }
  // As a float this constant rounds to 4294967296, so every value that would not fit is caught
  // before the cast, where it would be undefined behaviour.
  if (v >= 4294967295.0F) {
    return 4294967295U;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace

// Clips to the target and truncates each edge, not the width, so rectangles sharing an edge
// neither overlap nor leave a gap. On a 100 × 50 target, x = -10.5, y = 5.7, width = 30 and height
// = 100 give edges 0 to 19 and 5 to 50, so the scissor is 19 × 45 at (0, 5).
std::optional<gpu::ScissorRect> pixel_rect(std::uint32_t target_width, std::uint32_t target_height, float x,
                                                 float y, float width, float height) {
  const auto w = static_cast<float>(target_width);
  const auto h = static_cast<float>(target_height);
  const std::uint32_t x0 = saturate(std::max(x, 0.0F));
  const std::uint32_t x1 = saturate(std::max(std::min(x + width, w), 0.0F));
  const std::uint32_t y0 = saturate(std::max(y, 0.0F));
  const std::uint32_t y1 = saturate(std::max(std::min(y + height, h), 0.0F));
  // Tested before subtracting, since the unsigned difference would wrap. Rectangles outside the
  // target, NaN input and slivers end here: x = 10.2 with width 0.5 truncates to 10 on both sides.
  if (x1 <= x0 || y1 <= y0) {
    return std::nullopt;
  }
  return gpu::ScissorRect { .x = x0, .y = y0, .width = x1 - x0, .height = y1 - y0 };
}

// Three sigmas rounded up and capped at 32: sigma 2.5 gives 8, sigma 11 gives 32. Negative or NaN
// sigma gives 0.
std::uint32_t blur_radius(float sigma) {
  const float r = std::ceil(3.0F * sigma);
  return r >= 32.0F ? 32U : saturate(r);
}

// An absent or unrecognised value means premultiplied blending.
bool straight_blend_from(std::optional<std::string_view> raw) {
  return raw && normalized(*raw) == "straight";
}

}  // namespace quorvel_hal
