#pragma once
// A run of positioned glyphs of one font face, as the text engine hands it to the scene.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "vector/brush.hpp"
#include "vector/geometry.hpp"

namespace vector {

// The bytes of a font file (or collection) and which face in it. `bytes` must stay valid while
// any copy exists: `owner` keeps shared bytes alive; embedded bytes need no owner. `id` names
// the bytes (equal ids mean equal bytes); faces are cached by id, index and variation coords.
struct FontData {
  std::span<const std::uint8_t> bytes {};
  std::shared_ptr<const void> owner {};
  std::uint64_t id { 0 };
  std::uint32_t index { 0 };

  // Bytes linked into the program; never freed.
  static FontData from_static(std::span<const std::uint8_t> bytes, std::uint64_t id, std::uint32_t index = 0) {
    return { bytes, nullptr, id, index };
  }
  static FontData from_shared(std::shared_ptr<const std::vector<std::uint8_t>> data, std::uint64_t id,
      std::uint32_t index = 0) {
    std::span<const std::uint8_t> view { data->data(), data->size() };
    return { view, std::move(data), id, index };
  }
};

struct Glyph {
  std::uint32_t id { 0 };
  float x { 0 };  // pen position in run space (the baseline origin of the glyph)
  float y { 0 };
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

enum class GlyphStyle : std::uint8_t { Fill, Stroke };

struct GlyphRun {
  FontData font {};
  float font_size { 16 };                        // pixels per em in run space
  std::vector<std::int16_t> normalized_coords {};  // variation coords, F2Dot14, in the font's axis order
  Affine transform {};                           // run space → scene space
  std::optional<Affine> glyph_transform;         // applied to each glyph outline about its origin (e.g. oblique)
  bool hint { false };  // kept in the encoding; outlines are drawn unhinted
  Brush brush { Color {} };
  float brush_alpha { 1 };
  GlyphStyle style { GlyphStyle::Fill };
  Stroke stroke {};  // used with GlyphStyle::Stroke
  // Synthetic bold for faces without a bold of their own: filled outlines are also stroked
  // with this width in ems, so each glyph grows by half of it on every side. 0: as designed.
  float embolden { 0 };
  std::vector<Glyph> glyphs {};
};

}  // namespace vector
