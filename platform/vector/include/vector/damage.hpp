#pragma once
// Where two scenes can paint different pixels, so that a target holding the first scene's pixels
// needs only those boxes drawn again (Rasterizer::render_region_into) to hold the second's.
//
// Each draw is summarised by a fingerprint of everything it reads (its path, transform, style,
// brush, resources, and the layers it sits in) and by the pixels it can touch. A pixel that no
// differing draw can touch gets the same draws, in the same order and in the same layers, in
// both scenes, and so the same value: every draw changes only pixels inside its own bounds.

#include <cstdint>
#include <span>
#include <vector>

#include "vector/rasterizer.hpp"
#include "vector/scene.hpp"

namespace vector {

struct DrawSummary {
  std::uint64_t fingerprint { 0 };
  PixelBox reach {};  // target pixels the draw can change; empty when it draws nothing
  // Whether the draw comes out the same in a frame drawn in horizontal bands (Rasterizer).
  bool same_in_bands { true };
};

// One summary per draw of the scene, in order, into `out` (its storage is reused). False when the
// encoding is malformed or a draw's reach cannot be bounded; `out` is then of no use.
[[nodiscard]] bool summarise_draws(const Encoding& e, std::vector<DrawSummary>& out);

// The boxes, inside `frame` and disjoint, where scenes with these summaries can differ, merged
// into at most `max_boxes` (at least 1). Empty when the scenes paint the same pixels.
[[nodiscard]] std::vector<PixelBox> changed_boxes(std::span<const DrawSummary> before,
    std::span<const DrawSummary> after, PixelBox frame, std::size_t max_boxes);

}  // namespace vector
