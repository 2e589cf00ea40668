/*
 * Records two effects over a rectangle of a target texture, a two-step blur and a colour matrix
 * with bias. Both compositors take the same path: they drop empty work, clip the rectangle, make
 * sure a scratch texture of the target's size exists, upload uniforms, and then draw twice, target
 * to scratch and scratch back to target. The detour is needed because a pass can't sample the
 * texture it is drawing into. The draws go into the caller's encoder and nothing is submitted
 * here, so the result appears only once the caller submits it.
 */
#include <algorithm>
#include <cstring>

#include "passes.hpp"

extern "C" const unsigned char quorvel_hal_shader_blur_frag[];
extern "C" const unsigned long quorvel_hal_shader_blur_frag_size;
extern "C" const unsigned char quorvel_hal_shader_color_filter_frag[];
extern "C" const unsigned long quorvel_hal_shader_color_filter_frag_size;

namespace quorvel_hal {

namespace {

gpu::Sampler sampler_for(const gpu::Device& device, const std::string& label, gpu::FilterMode filter) {
  return device.create_sampler({ .label = label, .mag_filter = filter, .min_filter = filter });
}

// The span points into the caller's array and copies nothing, so the array must outlive its use;
// the callers pass named locals.
template <std::size_t N>
std::span<const std::uint8_t> bytes_of(const std::array<float, N>& values) {
  return { reinterpret_cast<const std::uint8_t*>(values.data()), N * sizeof(float) };
}

}  // namespace

// Makes just what doesn't depend on a target's size; the scratch texture waits for the first
// `blur`, which knows that size.
BlurCompositor BlurCompositor::create(const gpu::Device& device) {
  BlurCompositor out;
  out.sampler_ = sampler_for(device, "quorvel-blur-sampler", gpu::FilterMode::Linear);
  out.bind_group_layout_ = detail::pass_layout(device, "quorvel-blur-bgl", gpu::shader_stage::FRAGMENT);
  out.pipeline_ = detail::pass_pipeline(device, "quorvel-blur-pipe", out.bind_group_layout_,
                                             gpu::fullscreen_triangle_vertex_shader(),
                                             { quorvel_hal_shader_blur_frag, quorvel_hal_shader_blur_frag_size },
                                             std::nullopt);
  return out;
}

void BlurCompositor::blur(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                          const gpu::TextureView& target, std::uint32_t target_width, std::uint32_t target_height,
                          float x, float y, float width, float height, float sigma) {
  // Written as a negated comparison so that a NaN sigma is refused too, which `sigma <= 0` would
  // let through. The size test also keeps the divisions below away from zero.
  if (target_width == 0 || target_height == 0 || !(sigma > 0.0F)) {
    return;
  }
  const auto rect = pixel_rect(target_width, target_height, x, y, width, height);
  if (!rect) {
    return;
  }
  // The scratch matches the target's size, so the same pixel coordinates and texel steps hold in
  // both passes.
  detail::ensure_scratch(device, scratch_, "quorvel-blur-scratch", target_width, target_height);
  const std::uint32_t radius = blur_radius(sigma);

  // The size of one texel in 0..1 texture coordinates: a target 800 wide gives 0.00125.
  const float px = 1.0F / static_cast<float>(target_width);
  const float py = 1.0F / static_cast<float>(target_height);
  const auto r = static_cast<float>(radius);
  // Axis, texel size, sigma and radius, then two zeros that fill the second group of four floats,
  // 32 bytes in all. The order has to match what the shader reads.
  const std::array<float, 8> horizontal { 1.0F, 0.0F, px, py, sigma, r, 0.0F, 0.0F };
  const std::array<float, 8> vertical { 0.0F, 1.0F, px, py, sigma, r, 0.0F, 0.0F };
  // One buffer for each pass: both draws are recorded before either runs, so a single buffer
  // rewritten between them would give both the later values.
  gpu::Buffer ubo_h = detail::uniform_buffer(device, queue, "quorvel-blur-ubo-h", bytes_of(horizontal));
  gpu::Buffer ubo_v = detail::uniform_buffer(device, queue, "quorvel-blur-ubo-v", bytes_of(vertical));

  // The vertical pass reads up to `radius` rows above and below the rectangle from the
  // scratch, so the horizontal pass fills those rows too (within the target).
  const std::uint32_t top = rect->y > radius ? rect->y - radius : 0;
  const std::uint32_t bottom = std::min(rect->y + rect->height + radius, target_height);
  // For a rectangle at y 100, 50 high, with radius 12 in a target 400 high, this covers rows 88 to
  // 162, a height of 74. The columns need no growth, since the second pass moves along y alone.
  const gpu::ScissorRect grown { .x = rect->x, .y = top, .width = rect->width, .height = bottom - top };

  detail::draw_pass(device, encoder, pipeline_, bind_group_layout_, sampler_, "quorvel-blur-bg-h", "quorvel-blur-pass-h",
                 target, ubo_h, scratch_->view, grown);
  // Writes the exact rectangle, not the grown one, so the extra rows stay in the scratch and the
  // target around the rectangle is unchanged.
  detail::draw_pass(device, encoder, pipeline_, bind_group_layout_, sampler_, "quorvel-blur-bg-v", "quorvel-blur-pass-v",
                 scratch_->view, ubo_v, target, *rect);
}

ColorFilterCompositor ColorFilterCompositor::create(const gpu::Device& device) {
  ColorFilterCompositor out;
  // Source and destination have the same size, so pixels correspond one to one and need no
  // interpolation.
  out.sampler_ = sampler_for(device, "quorvel-color-filter-sampler", gpu::FilterMode::Nearest);
  out.bind_group_layout_ = detail::pass_layout(device, "quorvel-color-filter-bgl", gpu::shader_stage::FRAGMENT);
  out.pipeline_ = detail::pass_pipeline(
      device, "quorvel-color-filter-pipe", out.bind_group_layout_, gpu::fullscreen_triangle_vertex_shader(),
      { quorvel_hal_shader_color_filter_frag, quorvel_hal_shader_color_filter_frag_size }, std::nullopt);
  return out;
}

// `matrix` holds four rows of five, for r, g, b and a: four coefficients followed by that
// channel's bias.
void ColorFilterCompositor::apply(const gpu::Device& device, const gpu::Queue& queue, gpu::CommandEncoder& encoder,
                                  const gpu::TextureView& target, std::uint32_t target_width,
                                  std::uint32_t target_height, float x, float y, float width, float height,
                                  const std::array<float, 20>& matrix) {
  if (target_width == 0 || target_height == 0) {
    return;
  }
  const auto rect = pixel_rect(target_width, target_height, x, y, width, height);
  if (!rect) {
    return;
  }
  detail::ensure_scratch(device, scratch_, "quorvel-color-filter-scratch", target_width, target_height);
  // Regrouped into five groups of four, with the biases gathered in the last one: the green bias
  // moves from index 9 to index 17.
  const std::array<float, 20> apply_rows {
    matrix[0],  matrix[1],  matrix[2],  matrix[3],    // r
    matrix[5],  matrix[6],  matrix[7],  matrix[8],    // g
    matrix[10], matrix[11], matrix[12], matrix[13],   // b
    matrix[15], matrix[16], matrix[17], matrix[18],   // a
    matrix[4],  matrix[9],  matrix[14], matrix[19],   // bias
  };
  // Ones on the diagonal and no bias: the same pipeline then serves as a plain copy for the way
  // back.
  const std::array<float, 20> identity { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0 };
  gpu::Buffer ubo_apply = detail::uniform_buffer(device, queue, "quorvel-color-filter-ubo-apply", bytes_of(apply_rows));
  gpu::Buffer ubo_copy = detail::uniform_buffer(device, queue, "quorvel-color-filter-ubo-copy", bytes_of(identity));
  detail::draw_pass(device, encoder, pipeline_, bind_group_layout_, sampler_, "quorvel-color-filter-bg-apply",
                 "quorvel-color-filter-pass-apply", target, ubo_apply, scratch_->view, *rect);
  // Limited to the rectangle just filtered, because the rest of the scratch was not written by
  // this call and must not reach the target.
  detail::draw_pass(device, encoder, pipeline_, bind_group_layout_, sampler_, "quorvel-color-filter-bg-copy",
                 "quorvel-color-filter-pass-copy", scratch_->view, ubo_copy, target, *rect);
}

}  // namespace quorvel_hal
