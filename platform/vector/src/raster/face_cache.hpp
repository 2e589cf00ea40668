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
  // How many times a face or a face's masks have been dropped: a GlyphMask reference taken
  // from this cache stays good while this stays the same.
  [[nodiscard]] std::uint64_t evictions() const { return evictions_; }

private:
  void* library_ { nullptr };
  std::size_t capacity_;
  std::size_t glyphs_per_face_;
  std::list<std::unique_ptr<Face>> lru_;  // most recent first
  std::uint64_t evictions_ { 0 };
};

// A glyph run's masks as drawn: where each mask's top left pixel lands in the target.
struct PlacedMask {
  const GlyphMask* mask { nullptr };
  int x { 0 };
  int y { 0 };
};

// What decides where an upright run's masks land: the face, the whole map from run space to
// target pixels, the glyph transform and the size (the glyphs themselves are kept beside it).
struct RunKey {
  std::uintptr_t face { 0 };
  std::array<double, 13> values {};  // map (6), glyph transform (6), font size
};

// The placed masks of the runs drawn lately, so that a run drawn again unchanged (same glyphs,
// face, size and map) blends its masks without looking any of them up. The entries point into
// one FaceCache's masks and are all dropped once that cache has dropped anything since they were
// made. Bounded by runs and by glyphs; one per rasteriser, so per band, never shared.
class RunMaskCache {
public:
  static constexpr std::size_t MAX_RUNS = 512;
  static constexpr std::size_t MAX_GLYPHS = 32768;

  // The run's placed masks, or null when they are not kept (or no longer good).
  [[nodiscard]] const std::vector<PlacedMask>* find(const RunKey& key, std::span<const Glyph> glyphs,
      std::uint64_t evictions);
  // Keeps the run's placed masks, made while the face cache stood at `evictions`.
  void store(const RunKey& key, std::span<const Glyph> glyphs, std::vector<PlacedMask> placed, std::uint64_t evictions);
  [[nodiscard]] std::size_t size() const { return runs_.size(); }

private:
  struct Entry {
    RunKey key;
    std::vector<Glyph> glyphs;
    std::vector<PlacedMask> placed;
  };
  void drop_if_stale(std::uint64_t evictions);
  std::unordered_multimap<std::uint64_t, Entry> runs_;  // by a hash of key and glyphs
  std::size_t glyphs_ { 0 };
  std::uint64_t evictions_ { 0 };
};

}  // namespace vector::raster
