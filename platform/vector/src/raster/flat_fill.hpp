#pragma once
// Opaque solid fills of small convex straight-edged faces, written straight into an ARGB32 image
// with the very pixels Cairo's antialiased fill gives them.
//
// A Cairo fill costs a few microseconds of fixed work (its path, polygon, clip and scan
// converter objects, and a clip taken from a pool every thread of the process shares) however
// small the shape; a scene of several hundred small faces pays that hundreds of times in every
// band. For the faces taken here this does the arithmetic of Cairo's antialiasing scan converter
// (a grid of 256 × 15 samples per pixel; a pixel row is sampled row by row, or covered
// analytically where no edge starts, ends or crosses in it) and of its opaque span fill, so each
// pixel comes out as Cairo makes it; any other shape is left to Cairo.

#include <cairo.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "raster/path.hpp"

namespace vector::raster {

// A premultiplied ARGB32 image of w × h pixels, rows `stride` words apart. It may hold only some
// rows of a taller picture (a band's): `above` and `below` rows of that picture lie past its top
// and bottom. A face there is worked out whole, as the whole picture would have it, and only the
// held rows are written.
struct FlatTarget {
  std::uint32_t* data { nullptr };
  int stride { 0 };
  int w { 0 };
  int h { 0 };
  int above { 0 };
  int below { 0 };
};

// The ARGB32 word Cairo writes for `source` where it covers a pixel whole, when the source is an
// opaque solid colour (asked of Cairo once, by painting one pixel with it); none otherwise.
[[nodiscard]] std::optional<std::uint32_t> opaque_pixel(cairo_pattern_t* source);

// Fills the outline `segs`, moved by (dx, dy) pixels (the only transform taken), with the opaque
// ARGB32 word `pixel` (the colour as Cairo writes it), as cairo_fill does with the default
// antialiasing and operator under either fill rule. False, with nothing written, for an outline
// this does not vouch for: one subpath of 3 to 8 straight sides around a convex face, no corner
// repeated and no three in a line on Cairo's 1/256 pixel grid, not an axis-aligned rectangle
// (Cairo fills those another way), wholly inside the image, and no tie in Cairo's order of edges
// that could decide how a held row is covered. Inside the image means inside the whole picture,
// rows above and below included. The caller then fills with Cairo. A row is covered as the rows
// above it leave the edges, never by those below: the rows below the held ones are not worked
// out, so a face can be taken for some rows of a picture and left to Cairo for the whole.
[[nodiscard]] bool fill_flat(const FlatTarget& t, const std::vector<Seg>& segs, double dx, double dy,
    std::uint32_t pixel);

// A face's coverage as fill_flat works it out, for the rows of the picture y0 ≤ y < y0 + rows
// and the columns x0 ≤ x < x0 + width: each row as at most five runs across, of one coverage
// or of the bytes `varying` keeps for it (`width` a row).
struct FlatRun {
  int x0 { 0 }, x1 { 0 };  // from the face's first column
  bool varies { false };
  std::uint8_t coverage { 0 };
};
struct FlatRow {
  std::array<FlatRun, 5> runs {};
  int n { 0 };
};
struct FlatFace {
  int x0 { 0 }, y0 { 0 }, width { 0 }, rows { 0 };
  const FlatRow* row { nullptr };
  const std::uint8_t* varying { nullptr };
};

// fill_flat's first half: works out the coverage of the picture's rows that `t` holds (its data
// is not read), rows in the picture's coordinates (held rows start at t.above). The face points
// into memory of this thread's that the next call reuses. False as fill_flat is false.
[[nodiscard]] bool flat_coverage(const FlatTarget& t, const std::vector<Seg>& segs, double dx, double dy, FlatFace& out);

// fill_flat's second half: blends the face's rows y0 ≤ y < y1 of the picture (clamped to those
// `t` holds) into `t` with the word `pixel`, as Cairo's opaque span fill does.
void blend_flat(const FlatTarget& t, const FlatFace& face, std::uint32_t pixel, int y0, int y1);

// Cairo's opaque span fill over n pixels from per-pixel coverage: `pixel` where the coverage is
// full, a blend of it and the pixel by the coverage elsewhere, nothing where it is none.
void blend_coverage(std::uint32_t* dst, const std::uint8_t* coverage, int n, std::uint32_t pixel);

}  // namespace vector::raster
