// Drawing only the boxes where two scenes differ, over memory that holds the first scene, must
// give exactly the second scene's full rendering: checked over seeded random scenes and edits.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "random_scene.hpp"
#include "vector/damage.hpp"

namespace vector {

using namespace random_scene;

TEST(Damage, RedrawingTheChangedBoxesGivesTheFullRendering) {
  const auto bytes = font_bytes();
  const FontData font = bytes ? FontData::from_shared(bytes, new_resource_id()) : FontData {};
  const FontData* text = bytes ? &font : nullptr;
  const Color base { 0.1f, 0.1f, 0.12f, 1 };
  std::uint64_t partial = 0;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    Random r { seed * 0x9E3779B97F4A7C15ULL };
    std::vector<Op> ops;
    for (int n = 4 + r.below(14); n > 0; --n) ops.push_back(random_op(r));
    Scene before, after;
    build(before, ops, text);
    Rasterizer kept;  // one rasteriser across frames, as a window keeps it
    Rasterizer fresh;
    std::vector<std::uint8_t> memory(kW * kH * 4);
    ASSERT_TRUE(kept.render_into(before, { base, kW, kH }, memory, kW * 4));
    std::vector<DrawSummary> was, is;
    ASSERT_TRUE(summarise_draws(before.encoding(), was)) << "seed " << seed;
    for (int frame = 0; frame < 4; ++frame) {
      for (int k = 1 + r.below(2); k > 0; --k) edit(ops, r);
      build(after, ops, text);
      ASSERT_TRUE(summarise_draws(after.encoding(), is)) << "seed " << seed;
      const std::vector<PixelBox> boxes = changed_boxes(was, is, { 0, 0, std::int32_t(kW), std::int32_t(kH) }, 1 + r.below(4));
      std::int64_t area = 0;
      for (const PixelBox& b : boxes) area += b.area();
      partial += area < std::int64_t(kW * kH);
      ASSERT_TRUE(kept.render_region_into(after, { base, kW, kH }, memory, kW * 4, boxes));
      std::vector<std::uint8_t> whole(kW * kH * 4);
      ASSERT_TRUE(fresh.render_into(after, { base, kW, kH }, whole, kW * 4));
      ASSERT_TRUE(memory == whole) << "seed " << seed << " frame " << frame << ": " << first_difference(memory, whole)
                                   << " (" << boxes.size() << " boxes)";
      std::swap(was, is);
    }
  }
  // The edits must leave most frames partly unchanged, or the test shows nothing.
  EXPECT_GT(partial, 600u);
}

// A draw that moves into or out of a layer keeps its own fingerprint but not its place among
// the layers: it must count as changed.
TEST(Damage, ADrawThatChangesLayersIsChanged) {
  Scene a, b;
  const Rect clip { 0, 0, 10, 10 };
  const Rect wide { 0, 0, 40, 40 };
  a.push_clip_layer(Affine::identity(), clip);
  a.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0, 0, 1 }, std::nullopt, wide);
  a.pop_layer();
  b.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0, 0, 1 }, std::nullopt, wide);
  std::vector<DrawSummary> sa, sb;
  ASSERT_TRUE(summarise_draws(a.encoding(), sa));
  ASSERT_TRUE(summarise_draws(b.encoding(), sb));
  const std::vector<PixelBox> boxes = changed_boxes(sa, sb, { 0, 0, 40, 40 }, 4);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], (PixelBox { 0, 0, 40, 40 }));
  EXPECT_TRUE(changed_boxes(sa, sa, { 0, 0, 40, 40 }, 4).empty());
}

// Every coordinate of every segment reaches the fingerprint: a path whose points differ in one
// coordinate, or swap x and y, or trade a line for a curve through the same end, is changed.
TEST(Damage, EveryPointOfAPathIsFingerprinted) {
  const auto path = [](Point second, bool curved) {
    BezPath p;
    p.move_to({ 4, 6 });
    if (curved) {
      p.curve_to({ 20, 6 }, { 30, 12 }, second);
    } else {
      p.line_to(second);
    }
    p.line_to({ 8, 30 });
    p.close_path();
    return p;
  };
  struct Case {
    const char* what;
    Point second;
    bool curved;
    bool changed;
  };
  const Point kept { 30, 20 };
  const Case cases[] = {
    { "the same path", kept, false, false },
    { "x moved", { 31, 20 }, false, true },
    { "y moved", { 30, 21 }, false, true },
    { "x and y swapped", { 20, 30 }, false, true },
    { "a curve to the same end", kept, true, true },
  };
  Scene before;
  before.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0, 0, 1 }, std::nullopt, path(kept, false));
  std::vector<DrawSummary> was;
  ASSERT_TRUE(summarise_draws(before.encoding(), was));
  for (const Case& c : cases) {
    Scene after;
    after.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0, 0, 1 }, std::nullopt, path(c.second, c.curved));
    std::vector<DrawSummary> is;
    ASSERT_TRUE(summarise_draws(after.encoding(), is)) << c.what;
    EXPECT_EQ(!changed_boxes(was, is, { 0, 0, 40, 40 }, 4).empty(), c.changed) << c.what;
  }
}

}  // namespace vector
