/*
 * Checks the flat streams a Scene records as it is drawn into: path data and tags, draw tags and
 * data, transforms, styles and late-bound resources. One helper builds a small scene that the
 * first two tests compare and count. The other two cover when consecutive draws share a transform,
 * and how appending one scene to another shifts offsets and composes transforms. Only the recorded
 * encoding is inspected; no pixels are rendered.
 */
#include <gtest/gtest.h>

#include <bit>

#include "vector/scene.hpp"

namespace vector {
namespace {

// Only the first rectangle depends on dx, so two boards with different dx differ in coordinates
// and in nothing else.
Scene board(double dx) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color { 1, 0, 0, 1 }, std::nullopt, Rect { 10 + dx, 10, 50 + dx, 40 });
  s.stroke(Stroke { .width = 2 }, Affine::translate(5, 5), Gradient::linear({ 0, 0 }, { 10, 0 }, { { 0, {} }, { 1, { 1, 1, 1, 1 } } }),
      std::nullopt, Circle { { 30, 30 }, 8 });
  s.push_clip_layer(Affine::identity(), RoundedRect::create({ 0, 0, 64, 64 }, 6));
  s.draw_blurred_rounded_rect(Affine::identity(), { 4, 4, 20, 20 }, { 0, 0, 0, 0.5f }, 4, 3);
  s.pop_layer();
  return s;
}

TEST(Scene, MovingAShapeChangesPathDataOnly) {
  const Scene a = board(0);
  const Scene b = board(1);
  EXPECT_NE(a.encoding().path_data, b.encoding().path_data);
  EXPECT_EQ(a.encoding().path_tags, b.encoding().path_tags);
  EXPECT_EQ(a.encoding().draw_tags, b.encoding().draw_tags);
  EXPECT_EQ(a.encoding().draw_data, b.encoding().draw_data);
  EXPECT_EQ(a.encoding().transforms, b.encoding().transforms);
  EXPECT_EQ(a.encoding().styles, b.encoding().styles);
}

TEST(Scene, CountsPathsClipsAndOnlyPopsOpenLayers) {
  Scene s = board(0);
  // A reference, so the checks after the extra pop read the live encoding, not a snapshot.
  const Encoding& e = s.encoding();
  EXPECT_EQ(e.draw_tags.size(), 5u);
  EXPECT_EQ(e.n_paths, 3u);  // rect, circle, clip shape; the blur and the pop carry none
  EXPECT_EQ(e.n_clips, 1u);
  EXPECT_EQ(e.n_open_clips, 0u);
  s.pop_layer();  // nothing open: ignored
  EXPECT_EQ(e.draw_tags.size(), 5u);
  std::size_t path_ends = 0;
  // Draws without a path still add an end marker, so the count is 5, one per draw tag, and not the
  // 3 of n_paths.
  for (auto t : e.path_tags) path_ends += t == std::uint8_t(PathTag::PathEnd);
  EXPECT_EQ(path_ends, e.draw_tags.size());
  // The stroke's gradient is the only brush here that needs a patch; its two stops are the ones
  // counted below.
  EXPECT_EQ(e.resources.patches.size(), 1u);
  EXPECT_EQ(e.resources.patches[0].kind, PatchKind::Ramp);
  EXPECT_EQ(e.resources.color_stops.size(), 2u);
  s.reset();
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(s.encoding().path_tags.empty());
}

TEST(Scene, TransformsAreSharedUntilTheyChange) {
  Scene s;
  for (int i = 0; i < 3; ++i) {
    s.fill(FillRule::NonZero, Affine::translate(4, 4), Color {}, std::nullopt, Rect { 0, 0, 1, 1 });
  }
  s.fill(FillRule::EvenOdd, Affine::identity(), Color {}, std::nullopt, Rect { 0, 0, 1, 1 });
  // Three equal translations make one entry and the identity a second; the switch to EvenOdd adds
  // no style.
  EXPECT_EQ(s.encoding().transforms.size(), 2u);
  EXPECT_EQ(s.encoding().styles.size(), 1u);
}

TEST(Scene, AppendUnderATransformRebasesEveryStream) {
  Scene inner;
  inner.fill(FillRule::NonZero, Affine::translate(1, 2), Gradient::sweep({ 0, 0 }, 0, 1, { { 0, {} }, { 1, {} } }),
      std::nullopt, Rect { 0, 0, 4, 4 });
  // 2 by 2 pixels at 4 bytes each make the 16 bytes.
  auto img = ImageData::create(std::vector<std::uint8_t>(16, 255), 2, 2);
  inner.draw_image(ImageBrush { img }, Affine::identity());

  Scene outer;
  outer.fill(FillRule::NonZero, Affine::identity(), Gradient::linear({ 0, 0 }, { 1, 0 }, { { 0, {} } }), std::nullopt,
      Rect { 0, 0, 1, 1 });
  outer.append(inner, Affine::translate(100, 0));
  const Encoding& e = outer.encoding();
  // Patches keep draw order: the outer gradient, then the inner sweep, then the inner image.
  // Asserted because the indexing below relies on it.
  ASSERT_EQ(e.resources.patches.size(), 3u);
  // The outer gradient holds one stop, so the inner range 0 to 2 moves to 1 to 3.
  EXPECT_EQ(e.resources.patches[1].stops_begin, 1u);
  EXPECT_EQ(e.resources.patches[1].stops_end, 3u);
  // The size difference is the outer scene's own draw data from before the append, which is how
  // far the inner offsets move.
  EXPECT_EQ(e.resources.patches[1].draw_data_offset, inner.encoding().resources.patches[0].draw_data_offset +
      outer.encoding().draw_data.size() - inner.encoding().draw_data.size());
  EXPECT_EQ(e.resources.patches[2].image_id, img->id);
  ASSERT_EQ(e.resources.images.size(), 1u);
  // The inner translation (1, 2) now sits under the outer one.
  bool found = false;
  for (const Transform& t : e.transforms) {
    // 100 + 1 and 0 + 2 are exact in float, so plain equality is enough.
    found = found || (t.m[4] == 101.0f && t.m[5] == 2.0f);
  }
  EXPECT_TRUE(found);
  // The inner image was drawn under the identity: after appending it is under the append transform.
  EXPECT_EQ(e.transforms.back().m[4], 100.0f);
}

}  // namespace
}  // namespace vector
