// Handing a frame's bands to the workers: each band's state readied for its rows, on memory of
// its own, the bands drawn at once (one on the calling thread), and their results gathered.
#include "raster/rasterizer_state.hpp"

#include <functional>

namespace vector {

using namespace raster;

Rasterizer::Bands::Bands(unsigned n) : workers(n - 1) {
  for (unsigned i = 1; i < n; ++i) others.push_back(std::make_unique<Impl>());
}

tl::expected<Rasterizer::Bands::Outcome, RenderError> Rasterizer::Bands::draw(Impl& first, const Encoding& e,
    const RenderParams& params, const std::vector<PixelBox>& written, std::optional<PixelBox> painted, std::uint8_t* out,
    std::uint32_t out_row, unsigned n, const std::array<int, MAX_BANDS + 1>& cuts) {
  // Each band draws into memory of its own, reaching BAND_MARGIN rows past its band, and copies
  // out only its band. The job holds one reference, so making it allocates nothing.
  struct Frame {
    Bands& self;
    Impl& first;
    const Encoding& e;
    const RenderParams& params;
    const std::vector<PixelBox>& written;
    std::optional<PixelBox> painted;
    std::uint8_t* out;
    std::uint32_t out_row;
    unsigned n;
    const std::array<int, MAX_BANDS + 1>& cuts;
    std::array<tl::expected<void, RenderError>, MAX_BANDS> results {};
    std::array<bool, MAX_BANDS> alike {};
  } f { *this, first, e, params, written, painted, out, out_row, n, cuts };
  f.alike.fill(true);
  std::array<tl::expected<void, RenderError>, MAX_BANDS>& results = f.results;
  std::array<bool, MAX_BANDS>& alike = f.alike;
  const std::function<void(unsigned)> job = [&f](unsigned i) {
    const std::uint32_t height = f.params.height;
    const int y0 = f.cuts[i], y1 = f.cuts[i + 1];
    Impl& im = i == 0 ? f.first : *f.self.others[i - 1];
    try {
      im.band_boxes.clear();
      for (const PixelBox& b : f.written) {
        const PixelBox in { b.x0, std::max(b.y0, y0), b.x1, std::min(b.y1, y1) };
        if (!in.empty()) im.band_boxes.push_back(in);
      }
      if (im.band_boxes.empty()) return;
      const int rows0 = std::max(0, y0 - BAND_MARGIN), rows1 = std::min(int(height), y1 + BAND_MARGIN);
      const std::size_t width = f.params.width, words = width * height;
      if (words > im.band_words) {
        im.in_place_canvas.release();
        im.in_place_origin = nullptr;
        im.band_memory = std::make_unique_for_overwrite<std::uint32_t[]>(words);
        im.band_words = words;
      }
      im.band_frame = im.band_memory.get();
      im.band_frame_width = width;
      im.banded = true;
      im.keep0 = y0;
      im.keep1 = y1;
      im.shared = &f.self.shared;
      im.arena.reset();
      im.offset_sensitive = false;
      f.results[i] = im.render_band(f.e, f.params, reinterpret_cast<std::uint8_t*>(im.band_frame + std::size_t(rows0) * width),
          f.params.width * 4, rows0, rows1, f.out, f.out_row, im.band_boxes, f.painted);
      f.alike[i] = !im.offset_sensitive;
    } catch (const std::bad_alloc&) {
      f.results[i] = tl::unexpected(RenderError::OutOfMemory);
    }
    im.banded = false;
    im.band_frame = nullptr;
    im.keep0 = 0;
    im.keep1 = INT_MAX;
    im.shared = nullptr;
  };
  try {
    shared.reset(e.draw_tags.size());
  } catch (const std::bad_alloc&) {
    return tl::unexpected(RenderError::OutOfMemory);
  }
  workers.run(n, job);
  // A malformed scene fails every band alike; short memory is told first.
  for (unsigned i = 0; i < n; ++i) {
    if (!results[i] && results[i].error() == RenderError::OutOfMemory) return tl::unexpected(results[i].error());
  }
  for (unsigned i = 0; i < n; ++i) {
    if (!results[i]) return tl::unexpected(results[i].error());
  }
  if (std::all_of(alike.begin(), alike.begin() + n, [](bool a) { return a; })) return Outcome::Drawn;
  // A band met a draw that its offset would change (a scaled colour glyph).
  return Outcome::DrawAgainInOnePass;
}

}  // namespace vector
