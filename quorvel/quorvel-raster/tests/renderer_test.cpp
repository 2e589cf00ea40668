/*
 * Tests the parts of the renderer that need no device: which images count as new from frame to
 * frame, the error texts, and how a rectangle is cut out of an atlas image. new_images updates the
 * caller's list of known ids, so the frames in its test form one sequence. crop_for_atlas works on
 * plain bytes and returns either the clipped rectangle with its bytes or nothing.
 */
#include <gtest/gtest.h>

#include "quorvel_raster/atlas.hpp"
#include "quorvel_raster/renderer.hpp"

namespace quorvel_raster {
namespace {

using namespace vector;

// Images are drawn in the order given and repeats are kept, so the scene can hold the same image
// twice.
Scene with_images(const std::vector<std::shared_ptr<const ImageData>>& images) {
  Scene s;
  s.fill(FillRule::NonZero, Affine::identity(), Color {}, std::nullopt, Rect { 0, 0, 1, 1 });
  for (const auto& img : images) s.draw_image(ImageBrush { img }, Affine::identity());
  return s;
}

TEST(Renderer, ImagesAreMarkedDirtyOnlyWhenNew) {
  // Equal bytes but separate images: the ids decide what is new, not the pixels.
  auto a = ImageData::create(std::vector<std::uint8_t>(4, 9), 1, 1);
  auto b = ImageData::create(std::vector<std::uint8_t>(4, 9), 1, 1);
  using Ids = std::vector<std::uint64_t>;
  // One step of the sequence: the images drawn, the ids expected back, and the ids the list should
  // hold afterwards.
  struct Frame {
    std::vector<std::shared_ptr<const ImageData>> images;
    Ids marked;
    Ids known_after;
  };
  const Frame frames[] = {
    { { a }, { a->id }, { a->id } },
    { { a }, {}, { a->id } },                     // same image again: not marked
    { { a, b, a }, { b->id }, { a->id, b->id } },  // repeated within a frame: once
    { { b }, {}, { b->id } },                     // a is forgotten
    { { a, b }, { a->id }, { b->id, a->id } },     // so it is new again (listed in scene order)
    { {}, {}, {} },                               // no image: the list empties
    { { b }, { b->id }, { b->id } },
  };
  // Carried from row to row, so each row's expectation depends on all the rows before it and they
  // cannot be reordered.
  Ids known;
  for (std::size_t i = 0; i < std::size(frames); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(new_images(known, with_images(frames[i].images)), frames[i].marked);
    // Sorted copies are compared because the order inside the list does not matter, while the
    // returned ids are compared in order above. `known` itself is left untouched for the next
    // frame.
    Ids sorted_known = known, sorted_expected = frames[i].known_after;
    std::sort(sorted_known.begin(), sorted_known.end());
    std::sort(sorted_expected.begin(), sorted_expected.end());
    EXPECT_EQ(sorted_known, sorted_expected);
  }
}

TEST(Renderer, ErrorTexts) {
  EXPECT_EQ(display(RasterError { RasterErrorKind::Init, "no device" }), "raster init: no device");
  EXPECT_EQ(display(RasterError { RasterErrorKind::Render, "x" }), "raster render: x");
  EXPECT_EQ(debug(RasterError { RasterErrorKind::Init, "no device" }), "Init(no device)");
  EXPECT_EQ(debug(RasterError { RasterErrorKind::Render, "x" }), "Render(x)");
}

TEST(Atlas, RectanglesAreClippedAndGathered) {
  std::vector<std::uint8_t> image(256 * 256);
  // Since 256 % 251 = 5, the byte below another differs from it, so a wrong row offset shows. With
  // a period of 256 all rows would be identical and hide it.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i % 251);
  struct Case {
    std::uint32_t x, y, w, h;
    std::optional<gpu::TexelRect> rect;
  };
  // Clipping by numbers: 250 + 20 = 270 leaves 256 - 250 = 6 columns, and 250 + 10 = 260 leaves 6
  // rows. A start at 256 or a width of 0 leaves nothing.
  const Case cases[] = {
    { 250, 0, 20, 4, gpu::TexelRect { 250, 0, 6, 4 } },
    { 256, 0, 1, 1, std::nullopt },
    { 0, 256, 1, 1, std::nullopt },
    { 3, 3, 0, 5, std::nullopt },
    { 10, 250, 3, 10, gpu::TexelRect { 10, 250, 3, 6 } },
    { 0, 0, 256, 256, gpu::TexelRect { 0, 0, 256, 256 } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    const auto cut = crop_for_atlas(256, image, c.x, c.y, c.w, c.h);
    ASSERT_EQ(cut.has_value(), c.rect.has_value());
    if (!cut) continue;
    EXPECT_EQ(cut->rect.x, c.rect->x);
    EXPECT_EQ(cut->rect.y, c.rect->y);
    EXPECT_EQ(cut->rect.width, c.rect->width);
    EXPECT_EQ(cut->rect.height, c.rect->height);
    // The cut bytes are packed with no gap between rows, so their row length is the clipped width
    // and not 256.
    ASSERT_EQ(cut->bytes.size(), std::size_t(c.rect->width) * c.rect->height);
    for (std::uint32_t row = 0; row < c.rect->height; ++row)
      for (std::uint32_t col = 0; col < c.rect->width; ++col)
        ASSERT_EQ(cut->bytes[row * c.rect->width + col], image[(c.y + row) * 256 + c.x + col]);
  }
}

TEST(Atlas, ShortImagesAreRejected) {
  const std::vector<std::uint8_t> image(256 * 3 + 10);  // three rows and a bit
  // The last byte needed ends at 3 * 256 + 10 = 778, exactly the length of the image; one column
  // more needs 779 and is refused.
  EXPECT_TRUE(crop_for_atlas(256, image, 0, 0, 10, 4));   // the fourth row needs only 10 bytes
  EXPECT_FALSE(crop_for_atlas(256, image, 0, 0, 11, 4));
  // Starting at row 3, the second row would end at 4 * 256 + 10 = 1034, beyond the 778 bytes.
  EXPECT_FALSE(crop_for_atlas(256, image, 0, 3, 10, 2));
  EXPECT_FALSE(crop_for_atlas(256, {}, 0, 0, 1, 1));
}

}  // namespace
}  // namespace quorvel_raster
