// Painting a contiguous range of a mounted node list into a vector scene, in one pass without
// recursion: layers, transforms and clip containers live on three small stacks keyed by each
// node's subtree end. Over subtrees met inside the range are skipped (the over pass paints
// them, starting a range at their root).
//
// Blend and opacity layers open only while fewer than `max_capas()` layers are open, clips only
// while fewer than 3 are; a NaN alpha opens no layer. Text is wrapped at the node's width + 1,
// the same allowance as measuring, and a `no_wrap` text is not wrapped. `paint_with` receives
// the node's rectangle moved by the initial transform's translation, so a painter of an over
// layer or a recorded boundary draws where the node is. UI thread only.
#pragma once

#include "quorvel_compositor/mounted.hpp"

#include "quorvel_text/typesetter.hpp"
#include "vector/geometry.hpp"
#include "vector/scene.hpp"

#include <cstddef>
#include <optional>

namespace quorvel_compositor::render::rango {

void paint_range(vector::Scene& scene, NodeList nodes, const ComputedLayout& layout, quorvel_text::Typesetter& typesetter,
                 std::optional<std::size_t> hovered, std::optional<std::size_t> drop_target, std::size_t start,
                 std::size_t end, vector::Affine transform);

template <Message Msg>
void paint_range(vector::Scene& scene, const Mounted<Msg>& mounted, const ComputedLayout& layout,
                 quorvel_text::Typesetter& typesetter, std::optional<std::size_t> hovered,
                 std::optional<std::size_t> drop_target, std::size_t start, std::size_t end,
                 vector::Affine transform = vector::Affine::identity()) {
  paint_range(scene, mounted.list(), layout, typesetter, hovered, drop_target, start, end, transform);
}

}  // namespace quorvel_compositor::render::rango
