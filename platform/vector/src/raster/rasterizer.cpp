// The rasteriser's face: its life and caches, and a frame's rendering, which checks the target,
// makes a region's boxes disjoint, and draws the frame in bands at once when every draw of the
// scene comes out in a band as in one pass (band_cuts.cpp, band_handoff.cpp), else in one pass
// (draw_loop.cpp).
#include "raster/rasterizer_state.hpp"

#include <array>
#include <cmath>

#include "raster/band_cuts.hpp"

namespace vector {

using namespace raster;

std::string_view message(RenderError e) {
  switch (e) {
  case RenderError::InvalidSize: return "invalid target size";
  case RenderError::OutOfMemory: return "out of memory for the target image";
  case RenderError::MalformedScene: return "malformed scene encoding";
  }
  return "unknown error";
}

Rasterizer::Rasterizer() : impl_(std::make_unique<Impl>()) {}
Rasterizer::~Rasterizer() = default;
Rasterizer::Rasterizer(Rasterizer&&) noexcept = default;
Rasterizer& Rasterizer::operator=(Rasterizer&&) noexcept = default;

std::size_t Rasterizer::cached_faces() const { return impl_->faces.size(); }
std::size_t Rasterizer::cached_images() const { return impl_->images.size(); }

void Rasterizer::mark_image_dirty(std::uint64_t image_id) {
  impl_->images.erase(image_id);
  if (bands_) {
    for (auto& b : bands_->others) b->images.erase(image_id);
  }
}

void Rasterizer::set_bands(unsigned bands) {
  bands = std::clamp(bands, 1u, MAX_BANDS);
  if (bands == this->bands()) return;
  bands_.reset();
  if (bands > 1) bands_ = std::make_unique<Bands>(bands);
}

unsigned Rasterizer::bands() const { return bands_ ? unsigned(bands_->others.size()) + 1 : 1; }

tl::expected<void, RenderError> Rasterizer::render(const Scene& scene, const RenderParams& params, Pixmap& out) {
  if (params.width == 0 || params.height == 0 || params.width > MAX_RENDER_SIDE || params.height > MAX_RENDER_SIDE) {
    return tl::unexpected(RenderError::InvalidSize);
  }
  out.width = params.width;
  out.height = params.height;
  try {
    out.data.resize(std::size_t(params.width) * params.height * 4);
  } catch (const std::bad_alloc&) {
    return tl::unexpected(RenderError::OutOfMemory);
  }
  RenderParams rgba = params;
  rgba.order = PixelOrder::Rgba;
  return render_into(scene, rgba, out.data, params.width * 4);
}

tl::expected<void, RenderError> Rasterizer::render_into(const Scene& scene, const RenderParams& params,
    std::span<std::uint8_t> memory, std::uint32_t bytes_per_row, std::span<const DrawSummary> summaries) {
  return render_boxes(scene, params, memory, bytes_per_row, nullptr, summaries);
}

tl::expected<void, RenderError> Rasterizer::render_region_into(const Scene& scene, const RenderParams& params,
    std::span<std::uint8_t> memory, std::uint32_t bytes_per_row, std::span<const PixelBox> only,
    std::span<const DrawSummary> summaries) {
  // Cut to the target and made disjoint: a pixel inside two boxes must still be drawn once.
  std::vector<PixelBox> boxes;
  for (const PixelBox& b : only) {
    const PixelBox in = b.intersect({ 0, 0, std::int32_t(params.width), std::int32_t(params.height) });
    if (!in.empty()) boxes.push_back(in);
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < boxes.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < boxes.size() && !merged; ++j) {
        if (boxes[i].overlaps(boxes[j])) {
          boxes[i] = boxes[i].union_with(boxes[j]);
          boxes.erase(boxes.begin() + std::ptrdiff_t(j));
          merged = true;
        }
      }
    }
  }
  return render_boxes(scene, params, memory, bytes_per_row, &boxes, summaries);
}

namespace {

// The target pixels that the scene's first draw sets whatever they held: an opaque solid colour
// filled over a rectangle of whole pixels (Cairo writes the colour into every pixel it covers
// whole), where filling the base colour first would be undone. None for any other first draw.
std::optional<PixelBox> first_draw_paints(const Encoding& e, std::vector<Seg>& segs) {
  if (e.draw_tags.empty() || draw_kind(e.draw_tags[0]) != DrawKind::Fill ||
      static_cast<BrushKind>(draw_sub(e.draw_tags[0])) != BrushKind::Solid) {
    return std::nullopt;
  }
  Replay r { e };
  if (!r.read_path(segs)) return std::nullopt;
  const std::optional<BrushDesc> brush = decode_brush(r, BrushKind::Solid);
  if (!brush || !(brush->solid.a >= 1) || !(brush->solid.r >= 0 && brush->solid.r <= 1) ||
      !(brush->solid.g >= 0 && brush->solid.g <= 1) || !(brush->solid.b >= 0 && brush->solid.b <= 1)) {
    return std::nullopt;
  }
  const std::optional<Rect> rect = raster::pixel_rect(segs, r.transform());
  constexpr double LIMIT = 1 << 30;
  if (!rect || !(std::abs(rect->x0) < LIMIT && std::abs(rect->y0) < LIMIT && std::abs(rect->x1) < LIMIT &&
                 std::abs(rect->y1) < LIMIT)) {
    return std::nullopt;
  }
  return PixelBox { std::int32_t(rect->x0), std::int32_t(rect->y0), std::int32_t(rect->x1), std::int32_t(rect->y1) };
}

}  // namespace

tl::expected<void, RenderError> Rasterizer::render_boxes(const Scene& scene, const RenderParams& params,
    std::span<std::uint8_t> memory, std::uint32_t bytes_per_row, const std::vector<PixelBox>* only,
    std::span<const DrawSummary> summaries) {
  // 1. The target: its size and memory.
  if (params.width == 0 || params.height == 0 || params.width > MAX_RENDER_SIDE || params.height > MAX_RENDER_SIDE ||
      bytes_per_row % 4 != 0 || bytes_per_row / 4 < params.width ||
      memory.size() < std::size_t(bytes_per_row) * (params.height - 1) + std::size_t(params.width) * 4 ||
      reinterpret_cast<std::uintptr_t>(memory.data()) % 4 != 0) {
    return tl::unexpected(RenderError::InvalidSize);
  }
  if (only != nullptr && only->empty()) return {};
  const std::vector<PixelBox> whole { PixelBox { 0, 0, std::int32_t(params.width), std::int32_t(params.height) } };
  const std::vector<PixelBox>& written = only != nullptr ? *only : whole;
  const Encoding& e = scene.encoding();
  const unsigned n = std::min<unsigned>(bands(), std::max(1u, params.height / MIN_BAND_ROWS));
  // 2. Read once for the frame: every band skips the base colour under the same first draw.
  const std::optional<PixelBox> painted = first_draw_paints(e, impl_->segs);
  last_bands_ = 1;
  // 3. Whether the frame can be drawn in bands, and where they are cut.
  std::array<int, MAX_BANDS + 1> cuts {};
  bool alike_everywhere = false;
  if (n > 1) {
    impl_->band_costs.reset(params.height);
    alike_everywhere = summaries.size() == e.draw_tags.size()
                           ? bands_draw_alike(e, summaries, impl_->band_costs)
                           : bands_draw_alike(e, impl_->segs, impl_->band_costs);
    if (alike_everywhere) band_cuts(impl_->band_costs, written, n, cuts);
  }
  // 4. In bands; a band that met a draw its offset would change sends the frame to one pass.
  if (alike_everywhere) {
    const tl::expected<Bands::Outcome, RenderError> drawn =
        bands_->draw(*impl_, e, params, written, painted, memory.data(), bytes_per_row, n, cuts);
    if (!drawn) return tl::unexpected(drawn.error());
    if (*drawn == Bands::Outcome::Drawn) {
      last_bands_ = n;
      return {};
    }
  }
  // 5. In one pass: straight into the memory, or, for a region, into whole-frame scratch memory,
  // leaving out the draws that reach none of its boxes, and only the boxes are copied out:
  // clipping the drawing itself would change how Cairo composes the edges inside them.
  std::uint8_t* target = memory.data();
  std::uint32_t target_row = bytes_per_row;
  if (only != nullptr) {
    try {
      frame_.resize(std::size_t(params.width) * params.height);
    } catch (const std::bad_alloc&) {
      return tl::unexpected(RenderError::OutOfMemory);
    }
    target = reinterpret_cast<std::uint8_t*>(frame_.data());
    target_row = params.width * 4;
  }
  return impl_->render_band(e, params, target, target_row, 0, int(params.height), memory.data(), bytes_per_row, written,
      painted);
}

}  // namespace vector
