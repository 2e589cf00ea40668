// The texture-copy utility: one full-screen triangle sampling the source.
#include "core.hpp"

// Copies one texture into another by drawing a single triangle that samples the source. The
// sampler, bind group layout and pipeline are built once per target format and kept in a shared
// core, while each copy makes its own bind group for the given source and records one render pass.
// The pass goes into the caller's encoder and nothing is submitted here, so the copy happens only
// once that encoder is submitted.
extern "C" const unsigned char gpu_shader_fullscreen_vert[];
extern "C" const unsigned long gpu_shader_fullscreen_vert_size;
extern "C" const unsigned char gpu_shader_blit_frag[];
extern "C" const unsigned long gpu_shader_blit_frag_size;

namespace gpu {

std::span<const std::uint8_t> fullscreen_triangle_vertex_shader() {
  return { gpu_shader_fullscreen_vert, gpu_shader_fullscreen_vert_size };
}

TextureBlitter TextureBlitter::create(const Device& device, TextureFormat target_format) {
  auto core = std::make_shared<detail::BlitterCore>();
  core->format = target_format;
  core->layout = device.create_bind_group_layout(
      "gpu-blit-bgl", { { .binding = 0, .visibility = shader_stage::FRAGMENT, .kind = BindingKind::SampledTexture },
                        { .binding = 1, .visibility = shader_stage::FRAGMENT, .kind = BindingKind::Sampler } });
  core->sampler = device.create_sampler({ .label = "gpu-blit-sampler" });
  ShaderModule vertex = device.create_shader_module("gpu-blit-vs", fullscreen_triangle_vertex_shader());
  ShaderModule fragment =
      device.create_shader_module("gpu-blit-fs", { gpu_shader_blit_frag, gpu_shader_blit_frag_size });
  core->pipeline = device.create_render_pipeline({ .label = "gpu-blit",
                                                   .bind_group_layouts = { core->layout },
                                                   .vertex = vertex,
                                                   .fragment = fragment,
                                                   .target_format = target_format });
  TextureBlitter blitter;
  // The core is handed over only when all three objects are valid. Otherwise impl stays empty,
  // target_format answers Rgba8Unorm and copy records nothing.
  if (core->layout.valid() && core->sampler.valid() && core->pipeline.valid()) {
    blitter.impl = std::move(core);
  }
  return blitter;
}

TextureFormat TextureBlitter::target_format() const { return impl ? impl->format : TextureFormat::Rgba8Unorm; }

void TextureBlitter::copy(const Device& device, CommandEncoder& encoder, const TextureView& source,
                          const TextureView& target) const {
  if (!impl) {
    return;
  }
  // Bindings 0 and 1 must match the layout entries made in create.
  BindGroup group = device.create_bind_group("gpu-blit-bg", impl->layout,
                                             { { .binding = 0, .resource = source }, { .binding = 1, .resource = impl->sampler } });
  RenderPass pass = encoder.begin_render_pass("gpu-blit-pass", { .view = target, .load = LoadOp::Clear });
  pass.set_pipeline(impl->pipeline);
  pass.set_bind_group(0, group);
  // No vertex buffer is bound, so the vertex shader has to make the three corners from the vertex
  // index.
  pass.draw(3);
  pass.end();
}

}  // namespace gpu
