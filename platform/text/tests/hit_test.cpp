/*
 * Checks how a point becomes a byte position, and how positions become selections and rectangles.
 * Each test lays out a short text with the fixture's fonts, then takes its probe points from that
 * layout's own line tops and cluster edges, so no glyph width is written down. Expected positions
 * are UTF-8 byte offsets, not character counts.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "text/hit.hpp"

namespace {

using text::Affinity;
using text::Position;
using text_test::Fonts;

// x of the left edge of the cluster starting at `byte`.
float x_of(const text::Layout& l, std::size_t byte) {
  for (const auto& line : l.lines) {
    for (const auto& run : line.runs) {
      for (const auto& c : run.clusters) {
        if (c.start == byte) return c.x;
      }
    }
  }
  // ADD_FAILURE records the failure without returning, so the test goes on with 0. An ASSERT macro
  // would not compile here, as the function returns a value.
  ADD_FAILURE() << "no cluster at " << byte;
  return 0;
}

TEST(HitTest, PointsOnOneLine) {
  Fonts f;
  const text::Layout l = f.lay("hello");
  const float mid_y = l.lines[0].top + l.lines[0].height / 2;
  // The line starts at x 0, so the left edge of 'e' is also the width of 'h'.
  const float h_width = x_of(l, 1);
  struct Case {
    float x, y;
    Position expected;
  } cases[] = {
    { -10, mid_y, { 0, Affinity::Downstream } },            // left of the line
    { h_width * 0.25f, mid_y, { 0, Affinity::Downstream } }, // left half of 'h'
    { h_width * 0.75f, mid_y, { 1, Affinity::Downstream } }, // right half of 'h'
    { x_of(l, 2) + 0.1f, mid_y, { 2, Affinity::Downstream } },
    { l.width - 0.1f, mid_y, { 5, Affinity::Downstream } },  // right half of 'o'
    { l.width + 50, mid_y, { 5, Affinity::Downstream } },    // past the end
    { h_width * 0.75f, -100, { 1, Affinity::Downstream } },  // above: first line
    { h_width * 0.75f, 1000, { 1, Affinity::Downstream } },  // below: last line
  };
  for (const Case& k : cases) EXPECT_EQ(text::hit_test(l, k.x, k.y), k.expected) << k.x << "," << k.y;
}

TEST(HitTest, LineEndsOfWrappedAndBrokenLines) {
  Fonts f;
  const std::string_view s = "hello world";
  // Room for "hello" but not for "world" too: the lines are bytes 0..6, with the space, and 6..11.
  const text::Layout wrapped = f.lay(s, f.lay("hello").width + 2);
  ASSERT_EQ(wrapped.lines.size(), 2u);
  const float y0 = wrapped.lines[0].top + 1;
  const float y1 = wrapped.lines[1].top + 1;
  // Byte 6 both ends the first line and starts the second, so only the affinity tells which line
  // the caret is on.
  EXPECT_EQ(text::hit_test(wrapped, 500, y0), (Position { 6, Affinity::Upstream }));
  EXPECT_EQ(text::hit_test(wrapped, -1, y1), (Position { 6, Affinity::Downstream }));
  EXPECT_EQ(text::hit_test(wrapped, 500, y1), (Position { 11, Affinity::Downstream }));

  const text::Layout broken = f.lay("ab\ncd");
  // After a hard break the end of the line is before the newline, at 2; byte 3 already belongs to
  // the next line.
  EXPECT_EQ(text::hit_test(broken, 500, broken.lines[0].top + 1), (Position { 2, Affinity::Downstream }));
  EXPECT_EQ(text::hit_test(broken, -1, broken.lines[1].top + 1), (Position { 3, Affinity::Downstream }));
  const text::Layout trailing = f.lay("ab\n");
  EXPECT_EQ(text::hit_test(trailing, 10, trailing.lines[1].top + 1), (Position { 3, Affinity::Downstream }));
  const text::Layout empty = f.lay("");
  EXPECT_EQ(text::hit_test(empty, 10, 10), (Position { 0, Affinity::Downstream }));
}

TEST(HitTest, RightToLeftClustersMapTheirEdges) {
  Fonts f;
  const std::string_view s = "\u05D0\u05D1";  // alef bet, shown bet-alef
  const text::Layout l = f.lay(s);
  const auto& clusters = l.lines[0].runs[0].clusters;
  ASSERT_EQ(clusters.size(), 2u);
  const float y = 1;
  // The leftmost cluster is bet (bytes 2..4): its left edge is the text's end.
  EXPECT_EQ(text::hit_test(l, clusters[0].x + 0.5f, y).index, 4u);
  // Clusters are in visual order, so the second is alef (bytes 0..2), and its right edge is the
  // text's start.
  EXPECT_EQ(text::hit_test(l, clusters[1].x + clusters[1].advance - 0.5f, y).index, 0u);
}

TEST(Selection, DraggingSelectsTheBytesBetween) {
  Fonts f;
  const std::string_view s = "hello world";
  const text::Layout l = f.lay(s);
  text::Selection sel = text::select_at_point(l, -5, 1);
  EXPECT_TRUE(sel.is_collapsed());
  EXPECT_EQ(sel.byte_range(), (text::ByteRange { 0, 0 }));
  // Just inside the left half of byte 4's cluster, so the hit rounds down to 4.
  sel = text::extend_to_point(l, sel, x_of(l, 4) + 0.1f, 1);
  EXPECT_EQ(sel.byte_range(), (text::ByteRange { 0, 4 }));
  // Dragging backwards gives the same ordered range.
  text::Selection back = text::select_at_point(l, x_of(l, 4) + 0.1f, 1);
  back = text::extend_to_point(l, back, -5, 1);
  EXPECT_EQ(back.byte_range(), (text::ByteRange { 0, 4 }));
  // The anchor stays where the drag began; only byte_range puts the two ends in order.
  EXPECT_EQ(back.anchor.index, 4u);
}

TEST(Selection, RectanglesFollowLinesOverABreak) {
  Fonts f;
  const std::string_view s = "hello world";
  const text::Layout l = f.lay(s, f.lay("hello").width + 2);
  ASSERT_EQ(l.lines.size(), 2u);
  const auto rects = text::selection_rects(l, { 2, 8 });
  ASSERT_EQ(rects.size(), 2u);
  const text::Line& a = l.lines[0];
  const text::Line& b = l.lines[1];
  // The range crosses the wrap at byte 6, so the first rectangle runs to full_advance, which takes
  // in the trailing space, and the second starts at 0.
  EXPECT_EQ(rects[0], (text::Rect { x_of(l, 2), a.top, a.full_advance, a.top + a.height }));
  EXPECT_EQ(rects[1], (text::Rect { 0, b.top, x_of(l, 8), b.top + b.height }));
  EXPECT_TRUE(text::selection_rects(l, { 3, 3 }).empty());
  EXPECT_TRUE(text::selection_rects(l, { 5, 2 }).empty());
  // The whole text: one rectangle per line.
  EXPECT_EQ(text::selection_rects(l, { 0, s.size() }).size(), 2u);
}

}  // namespace
