// Over layers and GPU painters: content drawn by a separate pass on top of the frame (subtrees
// marked `over`, and `paint_over` painters), and nodes that draw with the GPU directly.
//
// QUORVEL_DEBUG_OVER (any valid text, empty too; read once) writes one "[over] …" line per over
// layer painted and one total line. UI thread only.
#pragma once

#include "quorvel_compositor/mounted.hpp"

#include "quorvel_text/typesetter.hpp"
#include "vector/scene.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace gpu {
class Device;
class Queue;
class CommandEncoder;
class TextureView;
}  // namespace gpu

namespace quorvel_compositor::render::capas {

// Corners of a box.
struct Box {
  float x0 { 0 };
  float y0 { 0 };
  float x1 { 0 };
  float y1 { 0 };
  bool operator==(const Box&) const = default;
};

// The union of every over node's extent (its rectangle grown by its shadow), grown by 8 px on
// each side; none without over content.
[[nodiscard]] std::optional<Box> over_bbox(NodeList nodes, const ComputedLayout& layout);

// Paints each over subtree with its rectangle moved by (−offset x, −offset y); whether any was.
bool paint_over_layers_at(vector::Scene& scene, NodeList nodes, const ComputedLayout& layout,
                          quorvel_text::Typesetter& typesetter, std::optional<std::size_t> hovered,
                          std::optional<std::size_t> drop_target, float offset_x, float offset_y);

// Calls every `paint_over` painter with its node's rectangle moved by (−offset x, −offset y).
bool paint_over_at(vector::Scene& scene, NodeList nodes, const ComputedLayout& layout,
                   quorvel_text::Typesetter& typesetter, float offset_x, float offset_y);

[[nodiscard]] bool has_over_painter(NodeList nodes);
[[nodiscard]] bool has_gpu_painter(NodeList nodes);

// Calls every GPU painter with its node's rectangle and the target's size; whether any ran.
bool paint_gpu(NodeList nodes, const ComputedLayout& layout, const gpu::Device& device, const gpu::Queue& queue,
               gpu::CommandEncoder& encoder, const gpu::TextureView& target, std::uint32_t width,
               std::uint32_t height);

[[nodiscard]] bool debug_over_enabled();

}  // namespace quorvel_compositor::render::capas
