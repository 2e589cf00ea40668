/*
 * Checks what drawing a laid-out text adds to a vector scene. A `Typesetter` makes the layout, a
 * draw function encodes it into a `vector::Scene`, and the tests read the encoding back: draw tags
 * for command order, path data for decoration geometry, draw data for colours, resources for
 * glyphs and fonts. Two tests go on to rasterize the scene and add up or locate the pixels with
 * alpha.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "quorvel_text/draw.hpp"
#include "vector/rasterizer.hpp"

namespace {

using quorvel_text::Typesetter;
using vector::DrawKind;

std::vector<DrawKind> kinds(const vector::Scene& scene) {
  std::vector<DrawKind> out;
  for (std::uint32_t tag : scene.encoding().draw_tags) out.push_back(vector::draw_kind(tag));
  return out;
}

// Horizontal extent of every path point in the scene.
std::pair<float, float> path_x_extent(const vector::Scene& scene) {
  // Path data is a flat list of words holding float bits, x at even indices and y after it; the
  // bound skips an unpaired last word. Without points the result is the inverted pair (1e9, -1e9).
  const auto& data = scene.encoding().path_data;
  float lo = 1e9f, hi = -1e9f;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const float x = std::bit_cast<float>(data[i]);
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  return { lo, hi };
}

// No width limit is passed, so lines end only at hard breaks.
quorvel_text::PlainLayout plain(Typesetter& ts, std::string_view s, bool underline = false, bool strike = false) {
  return ts.layout(s, 16, std::nullopt, 0, 1.2f, false, std::nullopt, 400, underline, strike, 0, 0);
}

TEST(Draw, EmptyLayoutDrawsNothing) {
  Typesetter ts;
  vector::Scene scene;
  quorvel_text::draw_layout(scene, *plain(ts, ""), vector::Color {}, 0, 0);
  // Line breaks alone give no glyphs, so this text must leave the same scene as empty as the first
  // one does.
  quorvel_text::draw_layout(scene, *plain(ts, "\n\n"), vector::Color {}, 0, 0);
  EXPECT_TRUE(scene.empty());
}

TEST(Draw, OneGlyphRunPerRunThenDecorations) {
  Typesetter ts;
  {
    const auto l = plain(ts, "Underlined", true);
    vector::Scene scene;
    quorvel_text::draw_layout(scene, *l, vector::Color { 0, 0, 1, 1 }, 0, 0);
    EXPECT_EQ(kinds(scene), (std::vector<DrawKind> { DrawKind::GlyphRun, DrawKind::Fill }));
    // Glyphs are stored as resources, not paths, so the underline is the only path and must span
    // exactly its run. The origin is 0, so no shift has to be added.
    const auto [x0, x1] = path_x_extent(scene);
    const text::Run& run = l->lines[0].runs[0];
    EXPECT_FLOAT_EQ(x0, run.offset);
    EXPECT_FLOAT_EQ(x1, run.offset + run.advance);
    const auto& res = scene.encoding().resources;
    ASSERT_EQ(res.glyph_runs.size(), 1u);
    // One glyph for each of the ten letters of "Underlined".
    EXPECT_EQ(res.glyphs.size(), 10u);
    EXPECT_FLOAT_EQ(res.glyph_runs[0].font_size, 16);
    EXPECT_EQ(res.fonts[0].bytes.data(), run.font.data->bytes.data());  // shared, not copied
    EXPECT_FLOAT_EQ(res.glyphs[0].y, l->lines[0].baseline);
  }
  {
    vector::Scene scene;
    quorvel_text::draw_layout(scene, *plain(ts, "Both", true, true), vector::Color {}, 0, 0);
    // One fill per decoration. The tags alone can't tell which of the two was drawn first.
    EXPECT_EQ(kinds(scene), (std::vector<DrawKind> { DrawKind::GlyphRun, DrawKind::Fill, DrawKind::Fill }));
  }
}

TEST(Draw, ColouredRunsKeepTheirColours) {
  Typesetter ts;
  const quorvel_text::RunBrush red { 1, 0, 0, 1 };
  const quorvel_text::RunBrush green { 0, 1, 0, 1 };
  // Ranges are half-open: the shared border at 3 splits the text into "abc" and "def" without
  // overlap.
  const std::vector<quorvel_text::ColourRun> runs { { 0, 3, red }, { 3, 6, green } };
  const auto l = ts.layout_runs("abcdef", 16, {}, runs, 0, 1.2f, 400, true, false, std::nullopt);
  vector::Scene scene;
  quorvel_text::draw_layout_runs(scene, *l, 0, 0);
  EXPECT_EQ(kinds(scene),
            (std::vector<DrawKind> { DrawKind::GlyphRun, DrawKind::Fill, DrawKind::GlyphRun, DrawKind::Fill }));
  // Each command's solid colour is four floats of draw data, in command order.
  const auto& dd = scene.encoding().draw_data;
  // Four commands of four floats. Words 0 to 7 are red twice, for the first glyph run and its
  // underline; the second run starts at word 8 with red 0, then green 1.
  ASSERT_EQ(dd.size(), 16u);
  const float expected_red[] = { 1, 0, 0, 1, 1, 0, 0, 1 };
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(std::bit_cast<float>(dd[i]), expected_red[i]) << i;
  EXPECT_FLOAT_EQ(std::bit_cast<float>(dd[9]), 1.0f);  // green
  EXPECT_FLOAT_EQ(std::bit_cast<float>(dd[8]), 0.0f);
}

TEST(Draw, BlockDrawsAsItsLayoutAtTheOrigin) {
  Typesetter ts;
  quorvel_text::TextBlock block;
  block.text = "Block text";
  block.x = 10;
  block.y = 20;
  block.size = 18;
  block.colour = { 0.2f, 0.4f, 0.6f, 1 };
  vector::Scene a;
  quorvel_text::draw_block(a, ts, block);
  vector::Scene b;
  // `draw_block` takes position and colour from the block; here both are passed by hand, so equal
  // encodings show that it forwards them unchanged.
  quorvel_text::draw_layout(b, *ts.layout_block(block), vector::Color { 0.2f, 0.4f, 0.6f, 1 }, 10, 20);
  EXPECT_EQ(a.encoding().draw_tags, b.encoding().draw_tags);
  EXPECT_EQ(a.encoding().draw_data, b.encoding().draw_data);
  EXPECT_EQ(a.encoding().resources.glyphs, b.encoding().resources.glyphs);
  ASSERT_EQ(a.encoding().resources.glyph_runs.size(), 1u);
  EXPECT_EQ(a.encoding().resources.glyph_runs[0].transform, b.encoding().resources.glyph_runs[0].transform);
  // The origin arrives as the translation of the run's transform, x in `m[4]` and y in `m[5]`.
  EXPECT_FLOAT_EQ(a.encoding().resources.glyph_runs[0].transform.m[4], 10);
  EXPECT_FLOAT_EQ(a.encoding().resources.glyph_runs[0].transform.m[5], 20);
}

// A run flagged for synthetic bold (its face has no bold of its own) is drawn bolder: the same
// glyphs cover clearly more pixels than the regular run.
TEST(Draw, SyntheticBoldCoversMoreThanTheRegularRun) {
  Typesetter ts;
  const auto regular = plain(ts, "Hamburgefonstiv");
  ASSERT_FALSE(regular->lines.empty());
  // The typesetter's cache shares its layouts, so the flag is set on a copy. Setting it by hand
  // also makes the test independent of which faces have a bold.
  text::Layout bold = *regular;
  for (text::Line& line : bold.lines) {
    for (text::Run& run : line.runs) run.synthesis.embolden = true;
  }
  auto ink = [](const text::Layout& layout, vector::Scene& scene) {
    quorvel_text::draw_layout(scene, layout, vector::Color { 1, 1, 1, 1 }, 2, 2);
    vector::Rasterizer raster;
    vector::Pixmap pixmap;
    // `EXPECT` rather than `ASSERT`, which can't be used in a lambda that returns a value.
    EXPECT_TRUE(raster.render(scene, vector::RenderParams { .width = 200, .height = 30 }, pixmap));
    double sum = 0;
    // Alpha is every fourth byte, from index 3. Dividing by 255 makes a fully covered pixel count
    // as 1, so partly covered edges add their share.
    for (std::size_t i = 3; i < pixmap.data.size(); i += 4) sum += pixmap.data[i] / 255.0;
    return sum;
  };
  vector::Scene regular_scene, bold_scene;
  const double thin = ink(*regular, regular_scene);
  const double thick = ink(bold, bold_scene);
  EXPECT_EQ(regular_scene.encoding().resources.glyph_runs[0].embolden, 0);
  EXPECT_GT(bold_scene.encoding().resources.glyph_runs[0].embolden, 0);
  EXPECT_GT(thin, 100);
  EXPECT_GT(thick, thin * 1.15) << "regular " << thin << ", bold " << thick;
}

TEST(Draw, TextLandsInsideItsMeasuredBox) {
  Typesetter ts;
  quorvel_text::TextBlock block;
  block.text = "Hello, Wolf!";
  block.x = 12;
  block.y = 9;
  block.size = 20;
  block.colour = { 1, 1, 1, 1 };
  const auto [w, h] = ts.measure(block);
  vector::Scene scene;
  quorvel_text::draw_block(scene, ts, block);
  vector::Rasterizer raster;
  vector::Pixmap pixmap;
  // The transparent base colour makes nonzero alpha mean that the text touched the pixel.
  ASSERT_TRUE(raster.render(scene, vector::RenderParams { .base_color = { 0, 0, 0, 0 }, .width = 200, .height = 60 }, pixmap));
  int inside = 0, outside = 0;
  for (std::uint32_t y = 0; y < pixmap.height; ++y) {
    for (std::uint32_t x = 0; x < pixmap.width; ++x) {
      if (pixmap.pixel(x, y)[3] == 0) continue;
      // Allows one pixel of antialiasing on each side: with `block.x` at 12, column 11 still
      // counts as inside and column 10 does not.
      const bool in = x + 1 >= block.x && x <= block.x + w + 1 && y + 1 >= block.y && y <= block.y + h + 1;
      (in ? inside : outside)++;
    }
  }
  // Without this, an empty picture would pass the check for stray pixels.
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

}  // namespace
