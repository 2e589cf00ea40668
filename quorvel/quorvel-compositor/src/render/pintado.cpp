/*
 * Paints mask images into a scene and uses the result to mask content drawn there earlier.
 * paint_mask_close derives the clip and the mask box from the node, opens a masking layer, and
 * sends the first image and then each further one through draw_mask_layer. That function either
 * stretches an image over the box or sizes a tile with tile_size, places it on each axis with
 * tile_positions and paints the whole run with one call. The content must already sit in an open
 * layer, which paint_mask_close leaves open for its caller to pop.
 */
#include "quorvel_compositor/render/pintado.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel_compositor::render::pintado {

namespace {

constexpr std::size_t MAX_TILES_PER_AXIS = 4096;

// Insets that overlap collapse the rect to zero size instead of turning it inside out: 0..10 with
// left 8 and right 6 becomes 8..8.
vector::Rect moved_in(const vector::Rect& r, const Insets& i) {
  const double x0 = r.x0 + i.left, y0 = r.y0 + i.top;
  return { x0, y0, std::max(x0, r.x1 - i.right), std::max(y0, r.y1 - i.bottom) };
}

// Every kind but Pixels is read as a percentage of the side, so tile_size must deal with Auto
// before it calls this.
double length_of(const MaskLength& l, double side) {
  return l.kind == MaskLength::Kind::Pixels ? l.value : side * l.value / 100.0;
}

// A percentage applies to the free space, not to the box: 50% with a box of 100 and a tile of 40
// gives 30, which centres the tile. A tile larger than the box gives a negative offset.
double offset_of(const MaskPosition& p, double box, double tile) {
  switch (p.kind) {
    case MaskPosition::Kind::None: return 0;
    case MaskPosition::Kind::Pixels: return p.value;
    case MaskPosition::Kind::Percent: return p.value / 100.0 * (box - tile);
  }
  return 0;
}

}  // namespace

vector::Vec2 tile_size(const MaskSize& size, double iw, double ih, double W, double H) {
  switch (size.kind) {
    case MaskSize::Kind::Auto: return { iw, ih };
    case MaskSize::Kind::Cover: {
      // For a 200×100 image in a 100×100 box the ratios are 0.5 and 1. Cover takes the larger and
      // gives 200×100; Contain takes the smaller and gives 100×50.
      const double s = std::max(W / iw, H / ih);
      return { iw * s, ih * s };
    }
    case MaskSize::Kind::Contain: {
      const double s = std::min(W / iw, H / ih);
      return { iw * s, ih * s };
    }
    case MaskSize::Kind::Explicit: break;
  }
  const bool w_auto = size.width.kind == MaskLength::Kind::Auto;
  const bool h_auto = size.height.kind == MaskLength::Kind::Auto;
  if (w_auto && h_auto) return { iw, ih };
  // A single auto side follows the image's proportions: a height of 50 for a 200×100 image gives a
  // width of 100.
  if (w_auto) {
    const double h = length_of(size.height, H);
    return { h * iw / ih, h };
  }
  if (h_auto) {
    const double w = length_of(size.width, W);
    return { w, w * ih / iw };
  }
  return { length_of(size.width, W), length_of(size.height, H) };
}

// A repeating run starts at or before the box's edge and reaches its far end. Offset 10, tile 40
// and box 100 give first = 10 - 40 = -30 and count = ceil(130 / 40) = 4, so tiles start at -30,
// 10, 50 and 90. The tile is a divisor here and must be above zero.
TileRun tile_positions(double offset, double tile, double box, bool repeat) {
  if (!repeat) return { offset, 1, tile };
  double first = offset;
  if (first > 0) first -= std::ceil(first / tile) * tile;
  // Whole tiles back from an offset far below 0 are not walked one by one either.
  if (first < -tile) first += std::floor(-first / tile) * tile;
  // Rounding in the steps above can leave first slightly over 0, which would open a gap at the
  // box's edge.
  if (first > 0) first -= tile;
  std::size_t count = 0;
  if (box > first) count = static_cast<std::size_t>(std::ceil((box - first) / tile));
  return { first, std::min(count, MAX_TILES_PER_AXIS), tile };
}

void draw_mask_layer(vector::Scene& scene, const vector::ImageBrush& image, const vector::Rect& box,
                     const vector::Affine& transform, const std::optional<MaskPlacement>& placement) {
  if (!image.image) return;
  // An empty side counts as 1, which keeps iw and ih usable as divisors.
  const double W = box.width() > 0 ? box.width() : 1;
  const double H = box.height() > 0 ? box.height() : 1;
  const double iw = image.image->width > 0 ? image.image->width : 1;
  const double ih = image.image->height > 0 ? image.image->height : 1;
  // 1. Stretched over the box.
  if (!placement) {
    scene.draw_image(image, transform * vector::Affine::translate(box.x0, box.y0) * vector::Affine::scale(W / iw, H / ih));
    return;
  }
  // 2–3. The tile.
  const vector::Vec2 tile = tile_size(placement->size, iw, ih, W, H);
  // Written as a negation so that a NaN size returns too. It also keeps tiny or zero divisors out
  // of tile_positions.
  if (!(tile.x > 0.5 && tile.y > 0.5)) return;
  // 4–5. Where tiles start on each axis.
  const TileRun xs = tile_positions(offset_of(placement->position_x, W, tile.x), tile.x, W, placement->repeat_x);
  const TileRun ys = tile_positions(offset_of(placement->position_y, H, tile.y), tile.y, H, placement->repeat_y);
  if (xs.count == 0 || ys.count == 0) return;
  // 6. One fill over every tile of the run, with the image repeating from the first tile.
  const vector::Affine tile_transform =
      vector::Affine::translate(box.x0 + xs.first, box.y0 + ys.first) * vector::Affine::scale(tile.x / iw, tile.y / ih);
  if (xs.count == 1 && ys.count == 1) {
    scene.draw_image(image, transform * tile_transform);
    return;
  }
  // Repeat has no bounds of its own, so the covered rect sets them: with repeat on x alone it is
  // exactly one tile high.
  vector::ImageBrush repeating = image;
  repeating.extend = vector::Extend::Repeat;
  const vector::Rect covered { box.x0 + xs.first, box.y0 + ys.first, box.x0 + xs.first + xs.step * double(xs.count),
                               box.y0 + ys.first + ys.step * double(ys.count) };
  scene.fill(vector::FillRule::NonZero, transform, repeating, tile_transform, covered);
}

void paint_mask_close(vector::Scene& scene, const vector::ImageBrush& mask, std::span<const MaskLayer> masks,
                      const vector::Rect& node, const vector::Affine& transform,
                      const std::optional<MaskPlacement>& placement) {
  // 1. The layer's clip and the mask box.
  vector::Rect clip = node;
  vector::Rect box = node;
  if (placement) {
    if (placement->clip_insets) clip = moved_in(node, *placement->clip_insets);
    if (placement->origin_insets) box = moved_in(node, *placement->origin_insets);
  }
  // 2. The mask layer: by alpha (destination-in) or by luminance.
  if (placement && placement->alpha_mode) {
    // When this layer is popped, the content beneath keeps only the share that the mask's alpha
    // covers.
    scene.push_layer(vector::BlendMode { vector::Mix::Normal, vector::Compose::DestIn }, 1.0f, transform, clip);
  } else {
    scene.push_luminance_mask_layer(1.0f, transform, clip);
  }
  // 3–4. The mask, then each further image combined with it.
  draw_mask_layer(scene, mask, box, transform, placement);
  for (const MaskLayer& layer : masks) {
    if (layer.compose == MaskCompose::Add) {
      draw_mask_layer(scene, layer.image, box, transform, placement);
      continue;
    }
    // Subtract keeps the mask so far where the image is not (destination-out): the mask minus
    // the image, not the image minus the mask.
    const vector::Compose op = layer.compose == MaskCompose::Subtract    ? vector::Compose::DestOut
                               : layer.compose == MaskCompose::Intersect ? vector::Compose::SrcIn
                                                                         : vector::Compose::Xor;
    // The image gets a layer of its own so that op combines it as a whole with the mask so far.
    // With mask alpha 0.8 and image alpha 0.25, Subtract leaves 0.6, Intersect 0.2 and Xor 0.65.
    scene.push_layer(vector::BlendMode { vector::Mix::Normal, op }, 1.0f, transform, clip);
    draw_mask_layer(scene, layer.image, box, transform, placement);
    scene.pop_layer();
  }
  // 5.
  scene.pop_layer();
}

}  // namespace quorvel_compositor::render::pintado
