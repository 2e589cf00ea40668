// What the post-passes share: their bind group layout, the scratch texture, uniform buffers.
#pragma once

#include <span>
#include <string>

#include "quorvel_hal/compositors.hpp"

namespace quorvel_hal::detail {

// Texture, sampler and uniform buffer, all three for the fragment stage unless told otherwise.
[[nodiscard]] gpu::BindGroupLayout pass_layout(const gpu::Device& device, const std::string& label,
                                                    std::uint32_t uniform_visibility);
// A pipeline with the given fragment shader, one Rgba8Unorm target.
[[nodiscard]] gpu::RenderPipeline pass_pipeline(const gpu::Device& device, const std::string& label,
                                                     const gpu::BindGroupLayout& layout,
                                                     std::span<const std::uint8_t> vertex,
                                                     std::span<const std::uint8_t> fragment,
                                                     std::optional<gpu::BlendState> blend);
// Keeps a scratch of exactly the target's size.
void ensure_scratch(const gpu::Device& device, std::optional<BlurScratch>& scratch, const std::string& label,
                      std::uint32_t width, std::uint32_t height);
// A uniform buffer holding `bytes`, written through the queue.
[[nodiscard]] gpu::Buffer uniform_buffer(const gpu::Device& device, const gpu::Queue& queue, const std::string& label,
                                   std::span<const std::uint8_t> bytes);
// One full-screen-triangle pass reading `source` into `target` inside `scissor`.
void draw_pass(const gpu::Device& device, gpu::CommandEncoder& encoder, const gpu::RenderPipeline& pipeline,
            const gpu::BindGroupLayout& layout, const gpu::Sampler& sampler, const std::string& group_label,
            const std::string& pass_label, const gpu::TextureView& source, const gpu::Buffer& uniforms,
            const gpu::TextureView& target, gpu::ScissorRect scissor);

}  // namespace quorvel_hal::detail
