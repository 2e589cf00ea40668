#pragma once
// Decoded path segments and their replay into a Cairo context.

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "vector/encoding.hpp"
#include "vector/geometry.hpp"

namespace vector::raster {

struct Seg {
  PathTag tag { PathTag::MoveTo };
  float p[6] {};  // the first 2 * point_count(tag) are the segment's points
};

// How many points a segment with this tag carries in Seg::p.
[[nodiscard]] int point_count(PathTag t);

// Emits the segments as Cairo's current path, each point mapped by `pre` first (before the
// context's matrix). Quadratic curves become cubics. Returns false when a point is not finite.
bool emit_path(cairo_t* cr, const std::vector<Seg>& segs, const Affine& pre = Affine::identity());
// The same, added to Cairo's current path instead of replacing it.
bool append_path(cairo_t* cr, const std::vector<Seg>& segs, const Affine& pre);

// Bounding box of the segments' points mapped by `xf` (control points included).
[[nodiscard]] Rect segs_bounds(const std::vector<Seg>& segs, const Affine& xf);

// The device rectangle the segments outline under `xf` when they are one axis-aligned
// rectangle whose corners fall on whole pixels (up to well below Cairo's 1/256 pixel grid):
// a clip to it covers each pixel fully or not at all. None for any other outline.
[[nodiscard]] std::optional<Rect> pixel_rect(const std::vector<Seg>& segs, const Affine& xf);

[[nodiscard]] cairo_matrix_t to_cairo(const Affine& a);

}  // namespace vector::raster
