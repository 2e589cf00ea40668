#pragma once
// The CPU rasteriser: replays a scene's encoding into a premultiplied RGBA8 image.
//
// A Rasterizer keeps caches between frames (font faces by font identity and variation coords,
// converted images by image identity), both bounded. One Rasterizer must not be used by two
// threads at once; separate Rasterizers may run in parallel.
//
// It may draw a frame in horizontal bands at once, one band on the calling thread and each
// other on a worker thread of its own, with caches of its own: every pixel comes out exactly as
// drawing the frame in one pass makes it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "vector/brush.hpp"
#include "vector/scene.hpp"

namespace vector {

// Rows of width × 4 bytes (R, G, B, A, premultiplied), top row first.
struct Pixmap {
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
  std::vector<std::uint8_t> data;
  [[nodiscard]] const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const { return &data[(std::size_t(y) * width + x) * 4]; }
};

// The byte order of each written pixel, premultiplied either way: R, G, B, A for RGBA
// textures, or B, G, R, A for BGRA ones (the rasteriser's own order, so nothing is swapped).
enum class PixelOrder : std::uint8_t { Rgba, Bgra };

struct RenderParams {
  Color base_color { 0, 0, 0, 0 };  // every pixel starts from this colour
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
  PixelOrder order { PixelOrder::Rgba };  // for `render_into`; a Pixmap is always RGBA
};

// A rectangle of whole pixels, x0 ≤ x < x1 and y0 ≤ y < y1.
struct PixelBox {
  std::int32_t x0 { 0 };
  std::int32_t y0 { 0 };
  std::int32_t x1 { 0 };
  std::int32_t y1 { 0 };
  [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
  [[nodiscard]] std::int64_t area() const { return empty() ? 0 : std::int64_t(x1 - x0) * (y1 - y0); }
  [[nodiscard]] bool overlaps(const PixelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  // The pixels in both; empty when they do not overlap.
  [[nodiscard]] PixelBox intersect(const PixelBox& o) const {
    return { std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1) };
  }
  // The smallest box holding both.
  [[nodiscard]] PixelBox union_with(const PixelBox& o) const {
    return { std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1) };
  }
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

struct DrawSummary;  // vector/damage.hpp

enum class RenderError : std::uint8_t { InvalidSize, OutOfMemory, MalformedScene };
[[nodiscard]] std::string_view message(RenderError e);

inline constexpr std::uint32_t MAX_RENDER_SIDE = 16384;
inline constexpr unsigned MAX_BANDS = 16;
// A frame gets no more bands than it has this many rows for each.
inline constexpr std::uint32_t MIN_BAND_ROWS = 8;

class Rasterizer {
public:
  Rasterizer();
  ~Rasterizer();
  Rasterizer(Rasterizer&&) noexcept;
  Rasterizer& operator=(Rasterizer&&) noexcept;
  Rasterizer(const Rasterizer&) = delete;
  Rasterizer& operator=(const Rasterizer&) = delete;

  // Renders into `out`, resizing it to the requested size (its storage is reused); the order
  // asked for is ignored.
  [[nodiscard]] tl::expected<void, RenderError> render(const Scene& scene, const RenderParams& params, Pixmap& out);
  // Renders into memory the caller owns (a mapped upload buffer, say): params.height rows of
  // params.width pixels, `bytes_per_row` apart (a multiple of 4); bytes between rows are left
  // as they are. InvalidSize when the memory is too short or misaligned.
  // `summaries`, when given, are the scene's draw summaries (summarise_draws of this very
  // scene, vector/damage.hpp): a rendering in bands then plans its bands from them instead of
  // walking the draws once more. Summaries of another scene can give other pixels.
  [[nodiscard]] tl::expected<void, RenderError> render_into(const Scene& scene, const RenderParams& params,
      std::span<std::uint8_t> memory, std::uint32_t bytes_per_row, std::span<const DrawSummary> summaries = {});
  // The same, but only the pixels inside `only` are drawn (each box is cut to the target);
  // every other pixel of the memory is left as it is. Inside the boxes the pixels are exactly
  // those of a whole rendering, so memory that holds an earlier scene's pixels ends up holding
  // this scene's wherever the two differ only inside the boxes (see vector/damage.hpp).
  [[nodiscard]] tl::expected<void, RenderError> render_region_into(const Scene& scene, const RenderParams& params,
      std::span<std::uint8_t> memory, std::uint32_t bytes_per_row, std::span<const PixelBox> only,
      std::span<const DrawSummary> summaries = {});
  // Drops any converted copy of the image with this identity, so its pixels are read afresh.
  void mark_image_dirty(std::uint64_t image_id);

  // How many bands a frame is drawn in (1 to MAX_BANDS; 1, the default, draws on the calling
  // thread alone). Threads are started or ended here, never during a rendering.
  void set_bands(unsigned bands);
  [[nodiscard]] unsigned bands() const;
  // How many bands the last rendering was drawn in: fewer for a short frame, and 1 for a
  // scene holding a draw that a band's offset would change (a radial gradient, an image, a
  // stroke of turned curves or of a wide reach, outlined or emboldened text).
  [[nodiscard]] unsigned last_bands() const { return last_bands_; }

  [[nodiscard]] std::size_t cached_faces() const;
  [[nodiscard]] std::size_t cached_images() const;

private:
  // `only` null: every pixel; otherwise the disjoint boxes inside the target to draw.
  [[nodiscard]] tl::expected<void, RenderError> render_boxes(const Scene& scene, const RenderParams& params,
      std::span<std::uint8_t> memory, std::uint32_t bytes_per_row, const std::vector<PixelBox>* only,
      std::span<const DrawSummary> summaries);

  struct Impl;
  struct Bands;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Bands> bands_;  // the other bands' state and workers; null for one band
  // The whole-frame scratch pixels a rendering of a region draws into.
  std::vector<std::uint32_t> frame_;
  unsigned last_bands_ { 1 };
};

}  // namespace vector
