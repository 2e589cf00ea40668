/*
 * Paints laid-out text into a vector scene. Every drawing entry point ends in draw_runs, which
 * walks the lines and runs of a layout, emits one glyph run for each that has glyphs and font
 * data, and adds underline and strikethrough bars. The entry points differ in where the brush
 * comes from: one brush for the whole text, or the brush stored in each run's style. The x and y
 * forms turn the position into a translation and pass it on.
 */
#include "quorvel_text/draw.hpp"

#include <cmath>
#include <numbers>

namespace quorvel_text {

namespace {

// Set in the ids of fonts that come through scene_font, so they cannot equal an id that lacks the
// bit.
constexpr std::uint64_t text_font_id_bit = std::uint64_t { 1 } << 63;

// What synthetic bold adds to each stem, in ems: about the difference between the regular and
// bold cuts of common faces.
constexpr float synthetic_bold_ems = 1.0f / 24.0f;

vector::Color to_colour(const text::Brush& b) { return vector::Color { b.r, b.g, b.b, b.a }; }

// A positive offset lies above the baseline, since y grows downwards: baseline 20 with offset 6
// and thickness 1 fills from y 14 to 15, while offset -2 fills from 22 to 23.
void fill_bar(vector::Scene& scene, const vector::Affine& transform, const vector::Brush& brush, double x0, double x1,
              double baseline, float offset, float thickness) {
  const double top = baseline - offset;
  scene.fill(vector::FillRule::NonZero, transform, brush, std::nullopt,
             vector::Rect { x0, top, x1, top + thickness });
}

template <typename BrushOf>
void draw_runs(vector::Scene& scene, const text::Layout& layout, const vector::Affine& transform, BrushOf&& brush_of) {
  for (const text::Line& line : layout.lines) {
    for (const text::Run& run : line.runs) {
      // scene_font reads through font.data, so a run without it must be skipped here.
      if (run.glyphs.empty() || !run.font.data) continue;
      const vector::Brush brush = brush_of(run);
      vector::GlyphRun g;
      g.font = scene_font(run.font);
      g.font_size = run.font_size;
      g.normalized_coords = run.coords;
      g.transform = transform;
      if (run.synthesis.skew_degrees != 0) {
        const double t = std::tan(run.synthesis.skew_degrees * std::numbers::pi / 180.0);
        // The shear is negative because points above the baseline have negative y: at 45 degrees t
        // is about 1, and a point 10 above moves 10 to the right. It goes in glyph_transform, so
        // the bars below stay unslanted.
        g.glyph_transform = vector::Affine { { 1, 0, -t, 1, 0, 0 } };
      }
      if (run.synthesis.embolden) g.embolden = synthetic_bold_ems;
      g.brush = brush;
      g.glyphs.reserve(run.glyphs.size());
      for (const text::Glyph& glyph : run.glyphs) {
        g.glyphs.push_back(vector::Glyph { .id = glyph.id, .x = run.offset + glyph.x, .y = line.baseline + glyph.y });
      }
      scene.draw_glyphs(g);
      const text::Style& style = layout.styles[run.style];
      const double x0 = run.offset;
      const double x1 = run.offset + run.advance;
      if (style.underline) {
        fill_bar(scene, transform, brush, x0, x1, line.baseline, run.decorations.underline_offset,
                 run.decorations.underline_thickness);
      }
      if (style.strikethrough) {
        fill_bar(scene, transform, brush, x0, x1, line.baseline, run.decorations.strikethrough_offset,
                 run.decorations.strikethrough_thickness);
      }
    }
  }
}

}  // namespace

vector::FontData scene_font(const text::Font& font) {
  return vector::FontData {
    .bytes = font.data->bytes,
    .owner = font.data,
    .id = font.data->id | text_font_id_bit,
    .index = font.index,
  };
}

void draw_layout_brush_xf(vector::Scene& scene, const text::Layout& layout, const vector::Brush& brush,
                          const vector::Affine& transform) {
  draw_runs(scene, layout, transform, [&](const text::Run&) { return brush; });
}

void draw_layout_xf(vector::Scene& scene, const text::Layout& layout, vector::Color colour,
                    const vector::Affine& transform) {
  draw_layout_brush_xf(scene, layout, vector::Brush { colour }, transform);
}

void draw_layout(vector::Scene& scene, const text::Layout& layout, vector::Color colour, double x, double y) {
  draw_layout_xf(scene, layout, colour, vector::Affine::translate(x, y));
}

void draw_block(vector::Scene& scene, Typesetter& typesetter, const TextBlock& block) {
  const PlainLayout l = typesetter.layout_block(block);
  draw_layout(scene, *l, vector::Color { block.colour.r, block.colour.g, block.colour.b, block.colour.a }, block.x,
              block.y);
}

void draw_layout_runs_xf(vector::Scene& scene, const text::Layout& layout, const vector::Affine& transform) {
  draw_runs(scene, layout, transform,
            [&](const text::Run& run) { return vector::Brush { to_colour(layout.styles[run.style].brush) }; });
}

void draw_layout_runs(vector::Scene& scene, const text::Layout& layout, double x, double y) {
  draw_layout_runs_xf(scene, layout, vector::Affine::translate(x, y));
}

}  // namespace quorvel_text
