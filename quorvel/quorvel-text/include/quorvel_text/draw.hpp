// Putting laid-out text into a vector scene: one glyph run per layout run, then the run's
// underline and strikethrough bars, all under one transform.
#pragma once

#include "quorvel_text/typesetter.hpp"
#include "text/layout.hpp"
#include "vector/scene.hpp"

namespace quorvel_text {

// Every run of a plain layout in `brush`.
void draw_layout_brush_xf(vector::Scene& scene, const text::Layout& layout, const vector::Brush& brush,
                          const vector::Affine& transform);
void draw_layout_xf(vector::Scene& scene, const text::Layout& layout, vector::Color colour,
                    const vector::Affine& transform);
void draw_layout(vector::Scene& scene, const text::Layout& layout, vector::Color colour, double x, double y);
// Lays the block out as `Typesetter::measure` does and draws it at its origin.
void draw_block(vector::Scene& scene, Typesetter& typesetter, const TextBlock& block);

// Every run of a coloured layout in its own colour.
void draw_layout_runs_xf(vector::Scene& scene, const text::Layout& layout, const vector::Affine& transform);
void draw_layout_runs(vector::Scene& scene, const text::Layout& layout, double x, double y);

// The scene's font record for a run's font. Ids are those of the text engine with the top
// bit set, so they never meet ids the vector library hands out itself.
[[nodiscard]] vector::FontData scene_font(const text::Font& font);

}  // namespace quorvel_text
