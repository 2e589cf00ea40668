/*
 * Checks how a mounted view tree becomes drawing operations, at three levels. Most tests mount a
 * view, paint a range of its nodes into a scene, and compare the recorded operations, often as one
 * letter per operation. Others call the geometry, mask and over-layer helpers directly with
 * hand-computed numbers. The last test renders scenes to pixels, for results that the operation
 * list alone doesn't prove, such as what a clip cuts away. Many tests are tables of cases whose
 * name is printed on failure, so a new case is usually one more row.
 */
#include "quorvel_compositor/render/capas.hpp"
#include "quorvel_compositor/render/geometria.hpp"
#include "quorvel_compositor/render/pintado.hpp"
#include "quorvel_compositor/render/rango.hpp"
#include "quorvel_compositor/testing/test_mount.hpp"

#include "pixels.hpp"
#include "scene_ops.hpp"
#include "test_msg.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qc = quorvel_compositor;
namespace rango = quorvel_compositor::render::rango;
namespace geometria = quorvel_compositor::render::geometria;
namespace pintado = quorvel_compositor::render::pintado;
namespace capas = quorvel_compositor::render::capas;
using test_msg::Msg;
using View = qc::View<Msg>;

namespace {

// Full channels and alpha 1 let the pixel tests compare solid areas with exact 0 and 255 values.
constexpr vector::Color RED { 1, 0, 0, 1 };
constexpr vector::Color GREEN { 0, 1, 0, 1 };
constexpr vector::Color BLUE { 0, 0, 1, 1 };

View box(float w = 20, float h = 20) { return View {}.width(qc::px(w)).height(qc::px(h)); }

// Paints the half-open node range from start up to but not including end; without an end it runs
// to the last node. The hovered and drop arguments are node indices in the same numbering, so 0
// means the root of the mounted view.
vector::Scene paint(const qc::testing::TestMount<Msg>& m, std::optional<std::size_t> hovered = std::nullopt,
                    std::optional<std::size_t> drop = std::nullopt, std::size_t start = 0,
                    std::optional<std::size_t> end = std::nullopt) {
  vector::Scene scene;
  rango::paint_range(scene, m.mounted(), m.layout(), qc::testing::shared_typesetter(), hovered, drop, start,
                     end.value_or(m.size()));
  return scene;
}

// Mounts the view in a w × h viewport and returns its operations as a string. In the strings
// below, F is a fill, S a stroke, T text, L an opened layer and E its end; a clip also shows as L
// and E. Each L needs its E, so an unbalanced string means that a layer leaked.
std::string kinds_of(View v, float w = 200, float h = 200) {
  const qc::testing::TestMount<Msg> m(std::move(v), w, h);
  return scene_ops::kinds(paint(m));
}

// Builds the chain from the inside out, each step wrapping the previous view as the only child.
// Every node has its own fill, so a node past the layer cap still shows up as an F. A depth below
// 1 still gives one node.
View nest_alpha(int depth) {
  View v = box().alpha(0.5f).background(RED);
  for (int i = 1; i < depth; ++i) v = box().alpha(0.5f).background(RED).children({ std::move(v) });
  return v;
}

// Only the innermost node has a background, so the chain yields a single F, and the L's before it
// count the clips open when it is drawn.
View nest_clip(int depth) {
  View v = box().background(RED).clip(true);
  for (int i = 1; i < depth; ++i) v = box().clip(true).children({ std::move(v) });
  return v;
}

// Writes the same value to all four channels, alpha included, so the default is opaque white. The
// size is widened to std::size_t before multiplying, so large dimensions don't wrap in 32 bits. A
// zero side gives an empty pixel buffer, which the zero-width image case relies on.
vector::ImageBrush image(std::uint32_t w, std::uint32_t h, std::uint8_t grey = 255) {
  std::vector<std::uint8_t> px(std::size_t(w) * h * 4, grey);
  vector::ImageBrush b;
  b.image = std::make_shared<const vector::ImageData>(vector::ImageData {
    std::make_shared<const std::vector<std::uint8_t>>(std::move(px)), vector::ImageFormat::Rgba8,
    vector::AlphaType::Straight, w, h, 77 });
  return b;
}

}  // namespace

TEST(PaintRange, LayersAndClipsAndTheirCaps) {
  struct Case {
    const char* name;
    std::function<View()> make;
    std::string kinds;
  };
  // Order matters as much as count. In "LLFEE" both the blend layer and the alpha layer are open
  // before the node draws. With five nested alpha nodes there are five F's but four L's: the cap
  // drops the layer, not the drawing. In the bad path case the outer box draws nothing itself, so
  // the lone F is its child, painted unclipped.
  const std::vector<Case> cases = {
    { "background", [] { return box().background(RED); }, "F" },
    { "alpha layer", [] { return box().alpha(0.5f).background(RED); }, "LFE" },
    { "NaN alpha opens no layer", [] { return box().alpha(std::nanf("")).background(RED); }, "F" },
    { "blend then alpha", [] { return box().blend({ 3, 1 }).alpha(0.5f).background(RED); }, "LLFEE" },
    // Four layers open: the fifth alpha node is painted without one.
    { "layer cap", [] { return nest_alpha(5); }, "LFLFLFLFFEEEE" },
    // A clip opens after the node's own drawing; the fourth nested clip is not pushed.
    { "clip after drawing", [] { return box().background(RED).clip(true).children({ box().background(BLUE) }); }, "FLFE" },
    { "clip cap", [] { return nest_clip(4); }, "LLLFEEE" },
    { "bad clip path opens nothing",
      [] { return box().clip(true).clip_path({ "M 0 0 L 10 nonsense" }).children({ box().background(RED) }); }, "F" },
  };
  for (const Case& c : cases) EXPECT_EQ(kinds_of(c.make()), c.kinds) << c.name;
}

TEST(PaintRange, ShadowsPaintBoxShadowThenDropShadowsLastToFirst) {
  // The shadow values are colour, blur 2, offset (1, 2) and spread 4. The Blur filter sits between
  // the two drop shadows to show that it adds no operation of its own, so four operations are
  // expected: one box shadow, two drop shadows and the fill.
  const qc::testing::TestMount<Msg> m(box(40, 20).radius(3).shadow({ RED, 2, 1, 2, 4 })
                                          .filters({ qc::DropShadow { GREEN, 1, 0, 0, 0 }, qc::Blur { 3 },
                                                     qc::DropShadow { BLUE, 5, 0, 0, 1 } })
                                          .background(RED),
                                      100, 100);
  const auto ops = scene_ops::read(paint(m));
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[0].color, RED);
  EXPECT_EQ(ops[1].color, BLUE);
  EXPECT_EQ(ops[2].color, GREEN);
  EXPECT_EQ(ops[3].kind, 'F');
  // (x + dx − spread, y + dy − spread, x + w + dx + spread, y + h + dy + spread), radius spread + radius.
  EXPECT_EQ(ops[0].blur, (std::vector<float> { -3, -2, 45, 26, 7, 2 }));
  // A transparent shadow is not drawn.
  EXPECT_EQ(kinds_of(box().shadow({ { 0, 0, 0, 0 }, 2, 0, 0, 0 })), "");
}

// Each view yields exactly one fill, whichever source wins: states replace the base fill and don't
// paint over it. Without a colour for the active state, the ordinary background is kept.
TEST(PaintRange, FillChoiceHoverAndDropTarget) {
  vector::Gradient g = vector::Gradient::linear({ 0, 0 }, { 1, 0 }, { { 0, RED }, { 1, BLUE } });
  struct Case {
    const char* name;
    View view;
    bool hovered;
    bool drop;
    char brush;
    vector::Color color;
  };
  std::vector<Case> cases;
  cases.push_back({ "plain", box().background(RED).hover_background(GREEN), false, false, 'c', RED });
  cases.push_back({ "hovered", box().background(RED).hover_background(GREEN), true, false, 'c', GREEN });
  cases.push_back({ "hover replaces a gradient", box().fill_gradient(g).hover_background(GREEN), true, false, 'c', GREEN });
  cases.push_back({ "gradient", box().fill_gradient(g).hover_background(GREEN), false, false, 'l', {} });
  cases.push_back({ "drop target", box().fill_gradient(g).drop_hover_fill(BLUE).hover_background(GREEN), false, true, 'c', BLUE });
  cases.push_back({ "drop target, background only", box().background(RED), false, true, 'c', RED });
  cases.push_back({ "hovered, background only", box().background(RED), true, false, 'c', RED });
  // The reference is non-const because each view is moved into its mount. A case can therefore be
  // mounted only once, while its name and expected values stay usable afterwards.
  for (Case& c : cases) {
    const qc::testing::TestMount<Msg> m(std::move(c.view), 100, 100);
    const auto ops = scene_ops::read(paint(m, c.hovered ? std::optional<std::size_t>(0) : std::nullopt,
                                           c.drop ? std::optional<std::size_t>(0) : std::nullopt));
    ASSERT_EQ(ops.size(), 1u) << c.name;
    EXPECT_EQ(ops[0].brush, c.brush) << c.name;
    // The gradient case has no single colour to compare; its expected colour is just a default
    // value.
    if (c.brush == 'c') {
      EXPECT_EQ(ops[0].color, c.color) << c.name;
    }
  }
}

TEST(PaintRange, BorderImageAndText) {
  EXPECT_EQ(kinds_of(box().border(2, RED)), "S");
  EXPECT_EQ(kinds_of(box().border(0, RED)), "");
  // An image is clipped to the node's rounded rectangle while fewer than three clips are open.
  EXPECT_EQ(kinds_of(box().image(image(4, 4))), "LFE");
  EXPECT_EQ(kinds_of(box().image(image(0, 4))), "");
  // Inside three open clips the image draws without its own clip.
  EXPECT_EQ(kinds_of(box().clip(true).children({ box().clip(true).children({ box().clip(true).children({ box().image(image(4, 4)) }) }) })),
            "LLLFEEE");
  EXPECT_EQ(kinds_of(box(80, 20).text("hola", 12, RED)), "T");
}

TEST(PaintRange, NodeWithoutRectangleDrawsOnlyItsChildren) {
  // The parent is node 0 and the child node 1. Only the child's rectangle is copied into the
  // partial layout, so the parent's red fill must vanish without taking the child with it.
  const qc::testing::TestMount<Msg> m(box().background(RED).children({ box().background(BLUE) }), 100, 100);
  qc::ComputedLayout partial;
  partial.insert_or_assign(m.node(1).layout, *m.rect(1));
  vector::Scene scene;
  rango::paint_range(scene, m.mounted(), partial, qc::testing::shared_typesetter(), std::nullopt, std::nullopt, 0, 2);
  const auto ops = scene_ops::read(scene);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].color, BLUE);
}

TEST(PaintRange, OverSubtreesArePaintedOnlyFromTheirRoot) {
  // The nodes are numbered parent first: 0 is the outer view, 1 the red box, 2 the over root and 3
  // its blue child.
  const qc::testing::TestMount<Msg> m(
      View {}.children({ box().background(RED), box().over(true).background(GREEN).children({ box().background(BLUE) }) }), 200,
      200);
  // A pass starting at 0 skips nodes 2 and 3 together, leaving the red fill. The range 2 to 4
  // starts at the over root itself, and that is what makes the subtree paint, parent before child.
  EXPECT_EQ(scene_ops::kinds(paint(m)), "F");
  const auto over = scene_ops::read(paint(m, std::nullopt, std::nullopt, 2, 4));
  ASSERT_EQ(over.size(), 2u);
  EXPECT_EQ(over[0].color, GREEN);
  EXPECT_EQ(over[1].color, BLUE);
}

TEST(PaintRange, PainterRectangleFollowsTheInitialTranslation) {
  // Declared before the mount because the painter stored in the view keeps a reference to it.
  std::vector<qc::PaintRect> seen;
  const qc::testing::TestMount<Msg> m(
      View {}.padding(10).children({ box(30, 20).paint_with([&seen](vector::Scene&, quorvel_text::Typesetter&, qc::PaintRect r) {
        seen.push_back(r);
      }) }),
      200, 200);
  vector::Scene scene;
  rango::paint_range(scene, m.mounted(), m.layout(), qc::testing::shared_typesetter(), std::nullopt, std::nullopt, 0, m.size(),
                     vector::Affine::translate(-5, -8));
  ASSERT_EQ(seen.size(), 1u);
  // Padding puts the node at (10, 10), and the translation moves it to (10 − 5, 10 − 8) = (5, 2).
  // The painter gets the moved position with its size unchanged.
  EXPECT_EQ(seen[0], (qc::PaintRect { 5, 2, 30, 20 }));
}

TEST(Geometry, NodeRoundedRectangle) {
  struct Case {
    const char* name;
    double radius;
    std::optional<qc::CornerRadii> corners;
    double inset;
    vector::Rect rect;
    vector::RoundedRectRadii radii;
  };
  // The rectangle shrinks by the inset on every side, and the radii shrink with it: 4 − 1.5 = 2.5.
  // In the corners case 1 − 2 is held at 0, 3 − 2 gives 1, and the last corner stops at 18, half
  // of the remaining height of 36. An inset of 30 on a height of 40 gives edges 30 and 10, which
  // are swapped to 10 and 30.
  const Case cases[] = {
    { "plain", 4, std::nullopt, 0, { 0, 0, 100, 40 }, vector::RoundedRectRadii::uniform(4) },
    { "border inset by half its width", 4, std::nullopt, 1.5, { 1.5, 1.5, 98.5, 38.5 }, vector::RoundedRectRadii::uniform(2.5) },
    { "radius limited to half the smaller side", 50, std::nullopt, 0, { 0, 0, 100, 40 }, vector::RoundedRectRadii::uniform(20) },
    { "corners win, kept at least 0", 4, qc::CornerRadii { 1, 2, 3, 30 }, 2, { 2, 2, 98, 38 }, { 0, 0, 1, 18 } },
    { "inset past the middle normalises", 0, std::nullopt, 30, { 30, 10, 70, 30 }, vector::RoundedRectRadii::uniform(0) },
  };
  for (const Case& c : cases) {
    const vector::RoundedRect r = geometria::node_rrect(0, 0, 100, 40, c.radius, c.corners, c.inset);
    EXPECT_EQ(r.rect, c.rect) << c.name;
    EXPECT_EQ(r.radii, c.radii) << c.name;
  }
}

TEST(Geometry, NodeTransformAboutItsOrigin) {
  const qc::Rect r { 10, 20, 100, 50 };
  // With no transform, fraction or origin the result is empty, not an identity matrix, so callers
  // have to test it before use.
  EXPECT_FALSE(geometria::resolve_node_transform(std::nullopt, std::nullopt, std::nullopt, r));
  // Without an explicit origin the fixed point is the centre of the rectangle: (10 + 100 / 2, 20 +
  // 50 / 2) = (60, 45).
  const auto scaled = *geometria::resolve_node_transform(vector::Affine::scale(2), std::nullopt, std::nullopt, r);
  EXPECT_EQ(scaled.apply(vector::Point { 60, 45 }), (vector::Point { 60, 45 }));  // the centre stays
  // Fractions are of the node's own size: 0.5 × 100 = 50 and −1 × 50 = −50.
  const auto moved = *geometria::resolve_node_transform(std::nullopt, qc::TranslateFraction { 0.5, -1 }, std::nullopt, r);
  EXPECT_EQ(moved.apply(vector::Point { 0, 0 }), (vector::Point { 50, -50 }));
  // An all-zero origin is the node's top left corner, so (10, 20) is now the point that doesn't
  // move.
  const auto corner = *geometria::resolve_node_transform(vector::Affine::scale(2), std::nullopt, qc::TransformOrigin { 0, 0, 0, 0 }, r);
  EXPECT_EQ(corner.apply(vector::Point { 10, 20 }), (vector::Point { 10, 20 }));
}

TEST(Geometry, StickyOffsets) {
  // The container is position then size, so it spans y from 100 to 400.
  const geometria::ClipContainer c { 0, 100, 200, 300 };
  struct Case {
    const char* name;
    qc::Sticky sticky;
    qc::Rect node;
    vector::Vec2 want;
  };
  // The offset is just enough to bring the node back to its limit, and zero while it is inside.
  // For the bottom case the node ends at 390 + 20 = 410 and the limit is 400 − 10 = 390, giving
  // −20. For the left case the limit is 0 + 5, and 5 − (−30) = 35.
  const Case cases[] = {
    { "scrolled 40 above the top", { .top = 0 }, { 0, 60, 50, 20 }, { 0, 40 } },
    { "inside", { .top = 0 }, { 0, 150, 50, 20 }, { 0, 0 } },
    { "past the bottom", { .bottom = 10 }, { 0, 390, 50, 20 }, { 0, -20 } },
    { "left", { .left = 5 }, { -30, 150, 50, 20 }, { 35, 0 } },
  };
  for (const Case& k : cases) {
    const vector::Vec2 d = geometria::sticky_offset(k.sticky, k.node, c);
    EXPECT_EQ(d.x, k.want.x) << k.name;
    EXPECT_EQ(d.y, k.want.y) << k.name;
  }
}

TEST(Geometry, PathDataParsing) {
  struct Case {
    const char* data;
    bool parses;
    std::size_t elements;
  };
  // The count is of path elements after conversion, so one arc command can add several. In "0110
  // 0" the flags take one digit each, 0 and 1, leaving 10 and 0 as the end point. An empty string
  // is a valid path with no elements, whereas bad input gives no path at all, not the part read so
  // far.
  const Case cases[] = {
    { "M 0 0 L 10 0 L 10 10 Z", true, 4 },
    { "m0,0 l10,0 h-5 v5 z", true, 5 },
    { "M0 0 H10 V10 H0 Z", true, 5 },
    { "M0 0 C 1 1 2 2 3 3 S 5 5 6 6", true, 3 },
    { "M0 0 Q 1 1 2 0 T 4 0", true, 3 },
    { "M0 0 10 0 10 10", true, 3 },               // implicit lines after a move
    { "M10 0 A 10 10 0 0 1 -10 0", true, 3 },     // half a circle: two quarter curves
    { "M10 0 a10 10 0 1 1 -20 0", true, 3 },
    { "M0 0 A 5 5 0 0110 0", true, 3 },           // flags run into the next number
    { "M0 0 L 1e400 0", false, 0 },
    { "M0 0 L nan 0", false, 0 },
    { "L 1 1", false, 0 },                        // nothing to draw from
    { "M 0 0 X 1 1", false, 0 },
    { "M 0", false, 0 },
    { "", true, 0 },
  };
  for (const Case& c : cases) {
    const auto p = geometria::parse_svg_path(c.data);
    EXPECT_EQ(p.has_value(), c.parses) << c.data;
    if (p && c.parses) {
      EXPECT_EQ(p->elements().size(), c.elements) << c.data;
    }
  }
  // The arc ends exactly where it was asked to, translated to the box origin.
  const auto arc = geometria::parse_svg_path("M10 0 A 10 10 0 0 1 -10 0", { 100, 50 });
  ASSERT_TRUE(arc);
  // The last element is a cubic curve, whose third point is its end: (−10 + 100, 0 + 50) = (90,
  // 50). The comparison is exact, so rounding from the arc conversion must not reach the end
  // point.
  EXPECT_EQ(arc->elements().back().p[2], (vector::Point { 90, 50 }));
  // Far past the command limit.
  std::string many = "M0 0";
  for (int i = 0; i < 20000; ++i) many += " L1 1";
  EXPECT_FALSE(geometria::parse_svg_path(many));
}

TEST(MaskLayers, TileSizesAndPositions) {
  const qc::MaskSize contain { qc::MaskSize::Kind::Contain };
  // The scale is the smaller of 200 / 50 = 4 and 100 / 50 = 2 for contain, and the larger for
  // cover. Both keep the image's proportions.
  EXPECT_EQ(pintado::tile_size(contain, 50, 50, 200, 100), (vector::Vec2 { 100, 100 }));
  EXPECT_EQ(pintado::tile_size({ qc::MaskSize::Kind::Cover }, 50, 50, 200, 100), (vector::Vec2 { 200, 200 }));
  const qc::MaskSize half_width { qc::MaskSize::Kind::Explicit, { qc::MaskLength::Kind::Percent, 50 }, { qc::MaskLength::Kind::Auto, 0 } };
  // Half of the box width is 100; the automatic height follows the 50 × 25 image, giving 50.
  EXPECT_EQ(pintado::tile_size(half_width, 50, 25, 200, 100), (vector::Vec2 { 100, 50 }));
  // Contain at 50 %: (200 − 100) / 2.
  const auto x = pintado::tile_positions(0.5 * (200 - 100), 100, 200, false);
  EXPECT_EQ(x.first, 50);
  EXPECT_EQ(x.count, 1u);
  // A 30 px tile from offset 10 repeats at −20, 10, 40, … below 100.
  const auto repeated = pintado::tile_positions(10, 30, 100, true);
  EXPECT_EQ(repeated.first, -20);
  // The positions are −20, 10, 40 and 70. The next would be 100, which is already outside the box.
  EXPECT_EQ(repeated.count, 4u);
  // Tiny tiles stop at 4096 positions.
  EXPECT_EQ(pintado::tile_positions(0, 0.6, 1e6, true).count, 4096u);
}

TEST(MaskLayers, ClosingDrawsTheMaskAndCombinations) {
  const vector::Rect node { 0, 0, 200, 100 };
  struct Case {
    const char* name;
    std::vector<qc::MaskLayer> more;
    std::optional<qc::MaskPlacement> placement;
    std::string kinds;
    std::uint32_t first_compose;
  };
  qc::MaskPlacement alpha;
  alpha.alpha_mode = true;
  qc::MaskPlacement tiled;
  tiled.size = { qc::MaskSize::Kind::Auto };
  tiled.repeat_x = true;
  tiled.repeat_y = true;
  // M is the layer opened for a luminance mask; alpha mode opens an ordinary L layer composed with
  // DestIn, which keeps what is below only where the mask has alpha. An added mask is one more
  // fill in the same layer, while a subtracted one needs a nested layer of its own.
  const std::vector<Case> cases = {
    { "luminance, stretched", {}, std::nullopt, "MFE", 3 },
    { "alpha mode", {}, alpha, "LFE", static_cast<std::uint32_t>(vector::Compose::DestIn) },
    { "add", { { image(4, 4), qc::MaskCompose::Add } }, std::nullopt, "MFFE", 3 },
    { "subtract", { { image(4, 4), qc::MaskCompose::Subtract } }, std::nullopt, "MFLFEE", 3 },
    // Repeating tiles are one fill with a repeating pattern, not one draw per tile.
    { "tiles", {}, tiled, "MFE", 3 },
  };
  for (const Case& c : cases) {
    vector::Scene scene;
    pintado::paint_mask_close(scene, image(4, 4), c.more, node, vector::Affine::identity(), c.placement);
    EXPECT_EQ(scene_ops::kinds(scene), c.kinds) << c.name;
    EXPECT_EQ(scene_ops::read(scene)[0].compose, c.first_compose) << c.name;
  }
  vector::Scene sub;
  pintado::paint_mask_close(sub, image(4, 4), std::vector<qc::MaskLayer> { { image(4, 4), qc::MaskCompose::Subtract } }, node,
                            vector::Affine::identity(), std::nullopt);
  // The nested layer takes the image out of the mask so far (its pixels are judged in
  // MaskPixels.FurtherMasksCombineWithTheMaskSoFar).
  EXPECT_EQ(scene_ops::read(sub)[2].compose, static_cast<std::uint32_t>(vector::Compose::DestOut));
}

TEST(OverLayers, BoxesAndPainting) {
  const auto noop = [](vector::Scene&, quorvel_text::Typesetter&, qc::PaintRect) {};
  struct Case {
    const char* name;
    std::function<View()> make;
    std::optional<capas::Box> want;
  };
  // Boxes are left, top, right, bottom. The node covers 10 to 30 on both axes and is grown by 8,
  // giving 2 to 38. With offset (0, 6) and spread 2 the shadow covers (8, 14) to (32, 38), and the
  // expected box lies 20 outside that on every side, so the blur has room.
  const std::vector<Case> cases = {
    { "none", [] { return View {}.children({ box() }); }, std::nullopt },
    { "over painter", [&] { return View {}.padding(10).children({ box(20, 20).paint_over(noop) }); }, capas::Box { 2, 2, 38, 38 } },
    { "with its shadow", [&] { return View {}.padding(10).children({ box(20, 20).paint_over(noop).shadow({ RED, 4, 0, 6, 2 }) }); },
      capas::Box { -12, -6, 52, 58 } },
  };
  for (const Case& c : cases) {
    const qc::testing::TestMount<Msg> m(c.make(), 200, 200);
    EXPECT_EQ(capas::over_bbox(m.mounted().list(), m.layout()), c.want) << c.name;
  }
  // An over root nested in another is painted once, with the outer one.
  const qc::testing::TestMount<Msg> m(
      View {}.children({ box().over(true).background(RED).children({ box().over(true).background(GREEN) }) }), 200, 200);
  vector::Scene scene;
  EXPECT_TRUE(capas::paint_over_layers_at(scene, m.mounted().list(), m.layout(), qc::testing::shared_typesetter(), std::nullopt,
                                          std::nullopt, 0, 0));
  // One fill for each box; painting the inner root again on its own would add a third F.
  EXPECT_EQ(scene_ops::kinds(scene), "FF");
  EXPECT_TRUE(capas::has_over_painter(m.mounted().list()));
  vector::Scene none;
  const qc::testing::TestMount<Msg> plain(box(), 100, 100);
  // The result tells whether anything was painted, and with no over nodes the scene must stay
  // untouched.
  EXPECT_FALSE(capas::paint_over_layers_at(none, plain.mounted().list(), plain.layout(), qc::testing::shared_typesetter(),
                                           std::nullopt, std::nullopt, 0, 0));
  EXPECT_TRUE(none.empty());
}

using pixels::at;
using pixels::render;

TEST(PaintPixels, ShadowRoundedClipGradientAndSticky) {
  // A shadow offset below the node darkens what lies under it.
  {
    const qc::testing::TestMount<Msg> m(View {}.padding(20).children({ box(40, 40).background(RED).shadow({ { 0, 0, 0, 1 }, 2, 0, 20, 0 }) }),
                                        100, 100);
    const auto p = render(paint(m), 100, 100);
    EXPECT_EQ(at(p, 40, 40), (std::array<int, 4> { 255, 0, 0, 255 }));
    // The shadow is the node's 20 to 60 span moved down by 20, so it reaches y = 80 and covers row
    // 75. The bound is loose because blur softens the edge.
    EXPECT_LT(at(p, 40, 75)[0], 40);  // shadow, below the node
    EXPECT_EQ(at(p, 90, 10), (std::array<int, 4> { 255, 255, 255, 255 }));
  }
  // A rounded clip cuts the child's corner.
  {
    const qc::testing::TestMount<Msg> m(box(60, 60).radius(30).clip(true).clip_ellipse({}).children({ box(60, 60).background(BLUE) }),
                                        60, 60);
    const auto p = render(paint(m), 60, 60);
    EXPECT_EQ(at(p, 30, 30), (std::array<int, 4> { 0, 0, 255, 255 }));
    // The pixel is about 39 px from the centre (30, 30), beyond the radius of 30, so the white
    // background shows.
    EXPECT_EQ(at(p, 2, 2), (std::array<int, 4> { 255, 255, 255, 255 }));
  }
  // A gradient over the node's unit square goes from red on the left to blue on the right.
  {
    const qc::testing::TestMount<Msg> m(
        box(100, 10).fill_gradient(vector::Gradient::linear({ 0, 0 }, { 1, 0 }, { { 0, RED }, { 1, BLUE } })), 100, 10);
    const auto p = render(paint(m), 100, 10);
    // Bounds, not exact values: pixel centres near the ends are already slightly mixed, about 2.5
    // % of the way along at x = 2.
    EXPECT_GT(at(p, 2, 5)[0], 240);
    EXPECT_GT(at(p, 97, 5)[2], 240);
  }
  // A sticky header with top 0, scrolled 40 px above its clipped container, is drawn at the top.
  {
    // The negative top margin stands in for scrolling and puts the header at y −40 to −20, fully
    // outside the clip. Only the sticky offset of 40 brings it to rows 0 to 20, so row 5 is green
    // and row 25 is still background.
    const qc::testing::TestMount<Msg> m(
        box(50, 100).clip(true).children({ box(50, 20).margin_sides(-40, 0, 0, 0).sticky({ .top = 0 }).background(GREEN) }), 50, 100);
    const auto p = render(paint(m), 50, 100);
    EXPECT_EQ(at(p, 25, 5), (std::array<int, 4> { 0, 255, 0, 255 }));
    EXPECT_EQ(at(p, 25, 25), (std::array<int, 4> { 255, 255, 255, 255 }));
  }
}
