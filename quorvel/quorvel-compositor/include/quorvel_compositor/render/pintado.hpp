// Mask layers: a masked node's content layer is closed by a mask layer drawn from its mask
// image (and further images combined with it), placed like a background image.
#pragma once

#include "quorvel_compositor/mounted.hpp"

#include "vector/brush.hpp"
#include "vector/geometry.hpp"
#include "vector/scene.hpp"

#include <optional>
#include <span>

namespace quorvel_compositor::render::pintado {

// Paints the mask of a node whose content layer is still open (the caller pops it after).
// `node` is the node rectangle, `transform` the transform current when the node was entered.
void paint_mask_close(vector::Scene& scene, const vector::ImageBrush& mask, std::span<const MaskLayer> masks,
                      const vector::Rect& node, const vector::Affine& transform,
                      const std::optional<MaskPlacement>& placement);

// Draws one mask image into `box`: stretched without a placement, else sized, positioned and
// repeated by it. A repeated axis is drawn as one fill with a repeating image pattern.
void draw_mask_layer(vector::Scene& scene, const vector::ImageBrush& image, const vector::Rect& box,
                     const vector::Affine& transform, const std::optional<MaskPlacement>& placement);

// Where the tiles of one axis start, relative to the box: the single offset, or with repeat
// the offset moved back by whole tiles to at most 0 and then one tile apart while below the
// box's size (at most 4096 positions).
struct TileRun {
  double first { 0 };
  std::size_t count { 0 };
  double step { 0 };
};
[[nodiscard]] TileRun tile_positions(double offset, double tile, double box, bool repeat);

// The tile size of an image (iw × ih) in a box (W × H) by the placement's size rule.
[[nodiscard]] vector::Vec2 tile_size(const MaskSize& size, double iw, double ih, double W, double H);

}  // namespace quorvel_compositor::render::pintado
