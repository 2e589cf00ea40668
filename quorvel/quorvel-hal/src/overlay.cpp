/*
 * Draws one texture over a rectangle of a target, blending it with what is already there. The
 * blend factors are read from the environment once, at creation, and fixed in the pipeline, so a
 * later change needs a new compositor. The pixel-rectangle and whole-target variants both end in
 * composite_ndc, which records a single pass into the caller's encoder. Nothing is submitted here,
 * so the overlay appears only once the caller submits that encoder.
 */
#include <cstring>

#include "passes.hpp"
#include "quorvel_hal/environment.hpp"

// The arrays have no bound here, so their lengths must come from the separate size symbols.
extern "C" const unsigned char quorvel_hal_shader_overlay_vert[];
extern "C" const unsigned long quorvel_hal_shader_overlay_vert_size;
extern "C" const unsigned char quorvel_hal_shader_overlay_frag[];
extern "C" const unsigned long quorvel_hal_shader_overlay_frag_size;

namespace quorvel_hal {

OverlayCompositor OverlayCompositor::create(const gpu::Device& device) {
  OverlayCompositor out;
  const auto raw = read_variable(VAR_OVERLAY_BLEND);
  // Example of the two modes, for a source of colour 0.5 and alpha 0.5 over a destination of 1.0:
  // premultiplied gives 0.5 + 0.5 × 1.0 = 1.0, straight gives 0.5 × 0.5 + 0.5 × 1.0 = 0.75.
  out.straight_ = straight_blend_from(raw ? std::optional<std::string_view>(*raw) : std::nullopt);
  out.sampler_ = device.create_sampler({ .label = "quorvel-overlay-sampler" });
  // The uniforms are visible to the vertex stage alone, because they hold only the rectangle's
  // corners.
  out.bind_group_layout_ = detail::pass_layout(device, "quorvel-overlay-bgl", gpu::shader_stage::VERTEX);
  // colour = factor × source + (1 − source alpha) × destination; alpha likewise with factor 1.
  const gpu::BlendState blend {
    .color = { .src_factor = out.straight_ ? gpu::BlendFactor::SrcAlpha : gpu::BlendFactor::One,
               .dst_factor = gpu::BlendFactor::OneMinusSrcAlpha },
    .alpha = { .src_factor = gpu::BlendFactor::One, .dst_factor = gpu::BlendFactor::OneMinusSrcAlpha },
  };
  out.pipeline_ = detail::pass_pipeline(
      device, "quorvel-overlay-pipe", out.bind_group_layout_,
      { quorvel_hal_shader_overlay_vert, quorvel_hal_shader_overlay_vert_size },
      { quorvel_hal_shader_overlay_frag, quorvel_hal_shader_overlay_frag_size }, blend);
  return out;
}

// The four values of ndc are left, top, right and bottom, in the order ndc_from_rect returns them.
void OverlayCompositor::composite_ndc(const gpu::Device& device, const gpu::Queue& queue,
                                      gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                                      const gpu::TextureView& source, std::array<float, 4> ndc) {
  // A buffer per draw: composites recorded into one submission keep their own rectangles.
  std::uint8_t bytes[16];
  std::memcpy(bytes, ndc.data(), sizeof bytes);
  gpu::Buffer uniforms = detail::uniform_buffer(device, queue, "quorvel-overlay-uniforms", bytes);
  gpu::BindGroup group = device.create_bind_group(
      "quorvel-overlay-bg", bind_group_layout_,
      { { .binding = 0, .resource = source },
        { .binding = 1, .resource = sampler_ },
        { .binding = 2, .resource = gpu::BufferBinding { .buffer = uniforms } } });
  // Load keeps the target's pixels; the blend needs them as its destination.
  gpu::RenderPass pass =
      encoder.begin_render_pass("quorvel-overlay-composite-pass", { .view = target, .load = gpu::LoadOp::Load });
  pass.set_pipeline(pipeline_);
  pass.set_bind_group(0, group);
  // No vertex buffer is bound, so the six vertices must come from the vertex index and the uniform
  // rectangle.
  pass.draw(6);
  pass.end();
}

// Pixels count down from the top left while NDC y points up, hence the flipped sign for y. On a
// 200 × 100 target, the rectangle at (50, 25) sized 100 × 50 gives { -0.5, 0.5, 0.5, -0.5 }.
// Nothing is clamped: a rectangle reaching outside the target gives values beyond ±1.
std::array<float, 4> ndc_from_rect(float x, float y, float width, float height, std::uint32_t target_width,
                                 std::uint32_t target_height) {
  // A zero dimension counts as 1 to avoid dividing by zero.
  const auto w = static_cast<float>(target_width == 0 ? 1 : target_width);
  const auto h = static_cast<float>(target_height == 0 ? 1 : target_height);
  return { 2.0F * x / w - 1.0F, 1.0F - 2.0F * y / h, 2.0F * (x + width) / w - 1.0F, 1.0F - 2.0F * (y + height) / h };
}

void OverlayCompositor::composite_rect(const gpu::Device& device, const gpu::Queue& queue,
                                       gpu::CommandEncoder& encoder, const gpu::TextureView& target,
                                       const gpu::TextureView& source, float x, float y, float width, float height,
                                       std::uint32_t target_width, std::uint32_t target_height) {
  composite_ndc(device, queue, encoder, target, source, ndc_from_rect(x, y, width, height, target_width, target_height));
}

void OverlayCompositor::composite(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                                  const gpu::TextureView& target, const gpu::TextureView& source) {
  // These are the corners ndc_from_rect gives for a rectangle covering the whole target.
  composite_ndc(device, queue, encoder, target, source, { -1.0F, 1.0F, 1.0F, -1.0F });
}

}  // namespace quorvel_hal
