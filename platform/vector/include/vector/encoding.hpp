#pragma once
// The encoded form of a scene: flat streams filled while the scene is built and read back by the
// rasteriser and by fingerprints. Geometry lives only in the path streams, so moving a shape
// changes path data and leaves draw tags alone.
//
// Replay rule: every draw tag owns one run of path tags ending in PathTag::PathEnd (possibly
// with no segments). Transform and Style markers in that run advance the current transform and
// style to the next entry of their streams; before the first marker the transform is the
// identity and the style a non-zero fill. Patches are consumed in order by the draw objects that
// need them (a glyph run takes its GlyphRun patch, then a gradient or image brush its own).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vector/brush.hpp"
#include "vector/glyph_run.hpp"

namespace vector {

enum class PathTag : std::uint8_t {
  MoveTo = 0x01,   // 2 words
  LineTo = 0x02,   // 2 words
  QuadTo = 0x03,   // 4 words
  CubicTo = 0x04,  // 6 words
  Close = 0x05,
  Transform = 0x10,
  Style = 0x11,
  PathEnd = 0x20,
};

// Low byte of a draw tag.
enum class DrawKind : std::uint8_t { Fill = 1, Stroke = 2, BeginLayer = 3, EndLayer = 4, BlurRect = 5, GlyphRun = 6 };
// Second byte for Fill, Stroke and GlyphRun.
enum class BrushKind : std::uint8_t { Solid = 0, Linear = 1, Radial = 2, Sweep = 3, Image = 4 };
// Second byte for BeginLayer.
enum class LayerKind : std::uint8_t { Normal = 0, LuminanceMask = 1 };

[[nodiscard]] constexpr std::uint32_t draw_tag(DrawKind k, std::uint8_t sub = 0) {
  return static_cast<std::uint32_t>(k) | (static_cast<std::uint32_t>(sub) << 8);
}
[[nodiscard]] constexpr DrawKind draw_kind(std::uint32_t tag) { return static_cast<DrawKind>(tag & 0xff); }
[[nodiscard]] constexpr std::uint8_t draw_sub(std::uint32_t tag) { return static_cast<std::uint8_t>(tag >> 8); }

// A 2 × 2 matrix (a, b, c, d) then the translation (e, f), as in Affine.
struct Transform {
  std::array<float, 6> m { 1, 0, 0, 1, 0, 0 };
  friend bool operator==(const Transform&, const Transform&) = default;
};

// Style word 0: bit 0 stroke, bit 1 even-odd, bits 2–3 join, 4–5 start cap, 6–7 end cap,
// bits 16–31 miter limit in 8.8 fixed point. Word 1: line width as float bits.
struct Style {
  std::uint32_t flags_and_miter { 0 };
  std::uint32_t line_width { 0 };
  friend bool operator==(const Style&, const Style&) = default;
};

enum class PatchKind : std::uint8_t { Ramp = 0, GlyphRun = 1, Image = 2 };

// One entry per gradient ramp, glyph run or image reference; fields a kind does not use are 0.
struct Patch {
  PatchKind kind { PatchKind::Ramp };
  std::uint32_t draw_data_offset { 0 };  // Ramp, Image
  std::uint32_t stops_begin { 0 };       // Ramp
  std::uint32_t stops_end { 0 };
  Extend extend { Extend::Pad };
  std::uint32_t glyph_run { 0 };  // GlyphRun: index into glyph_runs
  std::uint64_t image_id { 0 };   // Image
  ImageFormat format { ImageFormat::Rgba8 };
  AlphaType alpha_type { AlphaType::Straight };
  std::uint32_t width { 0 };
  std::uint32_t height { 0 };
};

struct GlyphRunRecord {
  std::uint64_t font_id { 0 };
  std::uint32_t font_index { 0 };
  Transform transform {};
  std::optional<Transform> glyph_transform {};
  float font_size { 0 };
  bool hint { false };
  Style style {};
  float embolden { 0 };  // stroke width in ems added to filled outlines (GlyphRun::embolden)
  std::uint32_t glyphs_begin { 0 };
  std::uint32_t glyphs_end { 0 };
  std::uint32_t coords_begin { 0 };
  std::uint32_t coords_end { 0 };
};

struct Resources {
  std::vector<Patch> patches;
  std::vector<ColorStop> color_stops;
  std::vector<Glyph> glyphs {};
  std::vector<GlyphRunRecord> glyph_runs;
  std::vector<std::int16_t> normalized_coords;
  // Owners of the data the ids above name: one image per Image patch, one font per glyph run.
  std::vector<std::shared_ptr<const ImageData>> images;
  std::vector<FontData> fonts;
};

enum SceneFlags : std::uint32_t {
  HAS_LUMINANCE_MASK = 1u << 0,
  HAS_BLURRED_RECT = 1u << 1,
  HAS_GLYPHS = 1u << 2,
  HAS_IMAGES = 1u << 3,
};

struct Encoding {
  std::vector<std::uint8_t> path_tags;
  std::vector<std::uint32_t> path_data;
  std::vector<std::uint32_t> draw_tags;
  std::vector<std::uint32_t> draw_data;
  std::vector<Transform> transforms;
  std::vector<Style> styles;
  Resources resources;
  std::uint32_t n_paths { 0 };     // paths with at least one segment
  std::uint32_t n_path_segments { 0 };
  std::uint32_t n_clips { 0 };     // layers pushed
  std::uint32_t n_open_clips { 0 };
  std::uint32_t flags { 0 };
};

// Style helpers shared by the encoder and the decoders.
[[nodiscard]] Style fill_style(FillRule rule);
[[nodiscard]] Style stroke_style(const Stroke& s);
[[nodiscard]] bool style_is_stroke(const Style& s);
[[nodiscard]] FillRule style_fill_rule(const Style& s);
[[nodiscard]] Join style_join(const Style& s);
[[nodiscard]] Cap style_start_cap(const Style& s);
[[nodiscard]] Cap style_end_cap(const Style& s);
[[nodiscard]] double style_miter_limit(const Style& s);
[[nodiscard]] double style_line_width(const Style& s);

[[nodiscard]] Transform to_transform(const Affine& a);
[[nodiscard]] Affine to_affine(const Transform& t);

}  // namespace vector
