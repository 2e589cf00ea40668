/*
 * Checks the colour pair of each kind in the table, and the fallback to the first pair outside it.
 */
#include "banner/banner.hpp"

#include <gtest/gtest.h>

namespace quorvel_widget_banner {
namespace {

TEST(Banner, KindColoursWithOutOfRangeKindsAsTheFirst) {
  using vector::Color;
  struct Case {
    std::uint8_t kind;
    Color text, background;
  };
  // The last two rows repeat kind 0: 4 is the first value past the table, 200 one far beyond.
  const Case cases[] = {
    { 0, Color::rgba8(0xC0, 0xD0, 0xE0), Color::rgba8(0x1D, 0x2A, 0x3A) },
    { 1, Color::rgba8(0xC0, 0xE0, 0xA0), Color::rgba8(0x2D, 0x3A, 0x2A) },
    { 2, Color::rgba8(0xF0, 0xE0, 0xA0), Color::rgba8(0x4A, 0x3A, 0x1A) },
    { 3, Color::rgba8(0xFF, 0xD0, 0xD0), Color::rgba8(0x4A, 0x20, 0x20) },
    { 4, Color::rgba8(0xC0, 0xD0, 0xE0), Color::rgba8(0x1D, 0x2A, 0x3A) },
    { 200, Color::rgba8(0xC0, 0xD0, 0xE0), Color::rgba8(0x1D, 0x2A, 0x3A) },
  };
  for (const Case& c : cases) {
    // Without the cast the kind would be streamed as a character.
    EXPECT_EQ(kind_colors(c.kind).text, c.text) << int(c.kind);
    EXPECT_EQ(kind_colors(c.kind).background, c.background) << int(c.kind);
  }
}

}  // namespace
}  // namespace quorvel_widget_banner
