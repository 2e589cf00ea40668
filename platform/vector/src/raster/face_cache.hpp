#pragma once
// FreeType faces made from a glyph run's font bytes, cached by font identity, face index and
// variation coordinates, least recently used first out. Each face keeps the outlines it has
// produced (in em units, y down), also bounded.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "raster/cairo_handles.hpp"
#include "raster/path.hpp"
#include "vector/glyph_run.hpp"

namespace vector::raster {

struct GlyphImage {
  std::vector<Seg> outline;             // em units, y down; empty for a bitmap or blank glyph
  SurfacePtr bitmap;                    // colour bitmap glyph (premultiplied ARGB32)
  double bitmap_left { 0 };             // em units from the pen position, y down
  double bitmap_top { 0 };
  double bitmap_scale { 0 };  // em units per bitmap pixel
};

// A glyph's coverage at one pixel size and quarter-pixel offset, placed relative to the pen's
// whole-pixel position.
struct GlyphMask {
  std::vector<std::uint8_t> coverage;  // w × h bytes, top row first
  int w { 0 };
  int h { 0 };
  int left { 0 };
  int top { 0 };
};

class FaceCache {
public:
  explicit FaceCache(std::size_t capacity = 16, std::size_t glyphs_per_face = 4096);
  ~FaceCache();
  FaceCache(const FaceCache&) = delete;
  FaceCache& operator=(const FaceCache&) = delete;

  struct Face;
  // nullptr when FreeType cannot open the bytes.
  [[nodiscard]] Face* get(const FontData& font, std::span<const std::int16_t> coords);
  [[nodiscard]] const GlyphImage& glyph(Face& face, std::uint32_t glyph_id);
  // The coverage of an outline glyph drawn at `pixel_size` pixels per em under the linear map
  // `shape` (a, b, c, d; the identity for upright glyphs), shifted by (sub_x, sub_y) quarters of
  // a pixel; cached per face and bounded.
  struct MaskKey {
    std::uint32_t glyph { 0 };
    float pixel_size { 0 };
    std::array<float, 4> shape { 1, 0, 0, 1 };
    std::uint8_t sub_x { 0 };
    std::uint8_t sub_y { 0 };
    friend bool operator==(const MaskKey&, const MaskKey&) = default;
  };
  [[nodiscard]] const GlyphMask& mask(Face& face, const MaskKey& key, const GlyphImage& glyph);
  [[nodiscard]] std::size_t size() const { return lru_.size(); }

private:
  void* library_ { nullptr };
  std::size_t capacity_;
  std::size_t glyphs_per_face_;
  std::list<std::unique_ptr<Face>> lru_;  // most recent first
};

}  // namespace vector::raster
