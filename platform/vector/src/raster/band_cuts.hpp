#pragma once
// Where a frame is cut into bands: whether every draw of its scene comes out in a band as in one
// pass, what drawing a band of rows costs by estimate, and the cuts that make the dearest band
// cost as little as it can.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "raster/path.hpp"
#include "vector/rasterizer.hpp"

namespace vector::raster {

// The estimated cost of drawing a band of rows: each draw that reaches the band costs a fixed
// amount there, however few of its rows the band holds (Cairo readies the whole path), about
// DRAW_COST pixels, and a stroke, which a band draws on a surface the size of the whole canvas
// (a layer's copied in and out), about STROKE_COST; then about one unit per pixel of its width
// on each of the band's rows. A solid fill or stroke, which the bands mostly share (one works it
// out, the others blend it), costs SHARED_COST in each band, its fixed cost spread over its rows. Filled row by row as differences (add_draw, add_pixels),
// then summed once (sum_up) so that band() answers for any rows at once.
struct BandCosts {
  static constexpr double DRAW_COST = 6000;
  static constexpr double STROKE_COST = 36000;
  // What a band pays for a shared draw it reaches besides its share of the work: blending its rows.
  static constexpr double SHARED_COST = 1000;
  std::vector<double> begins;  // the fixed costs of draws starting at each row; then of those starting before it
  std::vector<double> ends;    // of draws ending at each row; then of those ending at or before it
  std::vector<double> pixels;  // pixel cost changes at each row; then the cost of the rows before it

  void reset(std::uint32_t rows) {
    begins.assign(std::size_t(rows) + 1, 0.0);
    ends.assign(std::size_t(rows) + 1, 0.0);
    pixels.assign(std::size_t(rows) + 1, 0.0);
  }
  // A draw over rows y0 ≤ y < y1 (within the frame), `width` pixels wide, of the fixed cost `fixed`.
  void add_draw(int y0, int y1, double width, double fixed = DRAW_COST) {
    begins[std::size_t(y0)] += fixed;
    ends[std::size_t(y1)] += fixed;
    add_pixels(y0, y1, width);
  }
  void add_pixels(int y0, int y1, double width) {
    pixels[std::size_t(y0)] += width;
    pixels[std::size_t(y1)] -= width;
  }
  void sum_up() {
    double started = 0, ended = 0;
    double per_row = 0, running = 0;
    for (std::size_t y = 0; y < begins.size(); ++y) {
      const double b = begins[y];
      begins[y] = started;  // draws with y0 < y
      started += b;
      ended += ends[y];
      ends[y] = ended;  // draws with y1 ≤ y
      const double d = pixels[y];
      pixels[y] = running;  // rows before y
      per_row += d;
      running += per_row;
    }
  }
  // Rows y0 ≤ y < y1, after sum_up: the draws that start before y1 and end after y0.
  [[nodiscard]] double band(int y0, int y1) const {
    return begins[std::size_t(y1)] - ends[std::size_t(y0)] + pixels[std::size_t(y1)] - pixels[std::size_t(y0)];
  }
};

// Whether every draw of the scene comes out the same on a surface that starts at another row
// (same_in_bands); a malformed scene is drawn in one pass, which reports it. While at it, notes
// each draw in `cost`. `segs` is scratch memory.
[[nodiscard]] bool bands_draw_alike(const Encoding& e, std::vector<Seg>& segs, BandCosts& cost);
// The same from the scene's draw summaries, without walking its draws: each draw is noted over
// the pixels it can reach.
[[nodiscard]] bool bands_draw_alike(const Encoding& e, std::span<const DrawSummary> summaries, BandCosts& cost);

// The first row of each of `n` bands and the end of the last, cut so that the dearest band
// costs as little as it can, by the estimate of `cost` (the draws noted, the pixels `written`
// added here): a scene's draws crowd some rows far more than others, and some reach over many
// rows.
void band_cuts(BandCosts& cost, const std::vector<PixelBox>& written, unsigned n, std::array<int, MAX_BANDS + 1>& cuts);

}  // namespace vector::raster
