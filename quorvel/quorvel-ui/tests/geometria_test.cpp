/*
 * Checks pure geometry with worked numbers. One part snaps a box to a grid and cuts it to the
 * frame, the other places and sizes the box drawn beside the pointer. The cases share no state, so
 * their order is free.
 */
#include "quorvel_ui/eventloop/detail/crop.hpp"
#include "quorvel_ui/fantasma.hpp"

#include <quorvel_text/typesetter.hpp>

#include <gtest/gtest.h>

using namespace quorvel_ui;

namespace {

TEST(Crop, SnapsOutwardsToTheGridAndClampsToTheFrame) {
  struct Case {
    float x0, y0, x1, y1;
    std::optional<Crop> expected;
  };
  // Expected values are x, y, width, height on a 32-pixel grid. In the first case 40.5 goes down
  // to 32 and 100 up to 128, giving width 96.
  const Case cases[] = {
    { 40.5f, 10, 100, 20, Crop { 32, 0, 96, 32 } },
    { 1000, 700, 1090, 770, Crop { 992, 672, 88, 88 } },  // clamped to 1080 × 760
    { -50, -50, 10, 10, Crop { 0, 0, 32, 32 } },
    { 2000, 900, 2100, 950, std::nullopt },                   // outside the frame
    { 64, 64, 64, 64, std::nullopt },                        // an empty box on a grid line
  };
  for (const Case& c : cases) EXPECT_EQ(over_crop(c.x0, c.y0, c.x1, c.y1, 1080, 760), c.expected) << c.x0;
}

TEST(Fantasma, BoxBesideThePointerFlippedAtTheEdges) {
  using fantasma::caja;
  using fantasma::GhostBox;
  // The box starts 14 past the pointer, and its width is the content plus 20, held within 64 to
  // 260.
  EXPECT_EQ(caja(100, 100, 30, 1080, 760), (GhostBox { 114, 114, 64, 26 }));    // at least 64 wide
  EXPECT_EQ(caja(100, 100, 500, 1080, 760), (GhostBox { 114, 114, 260, 26 }));  // at most 260
  // 1050 + 14 + 100 would pass 1080, so x becomes 1050 - 14 - 100 = 936.
  EXPECT_EQ(caja(1050, 100, 80, 1080, 760), (GhostBox { 936, 114, 100, 26 }));  // left of the pointer
  EXPECT_EQ(caja(100, 740, 80, 1080, 760), (GhostBox { 114, 700, 100, 26 }));   // above it
  EXPECT_EQ(caja(1070, 750, 80, 1080, 760), (GhostBox { 956, 710, 100, 26 }));  // a corner: both
  // Flipping would give negative coordinates here, so both stop at 0.
  EXPECT_EQ(caja(100, 10, 300, 200, 30), (GhostBox { 0, 0, 260, 26 }));         // too wide either side
}

TEST(Fantasma, ContentWidthCountsThePillFromTwoItems) {
  quorvel_compositor::CargaArrastre one { .text = "mundo", .count = 1 };
  quorvel_compositor::CargaArrastre twelve { .text = "mundo", .count = 12 };
  const float label = quorvel_text::text_width("mundo", 12);
  EXPECT_FLOAT_EQ(fantasma::ancho_contenido(one), label);
  EXPECT_FLOAT_EQ(fantasma::ancho_contenido(twelve), label + quorvel_text::text_width("12", 11) + 18);
}

}  // namespace
